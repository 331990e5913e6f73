// The order exchange file: the archiver's listing of the archive (its members, their sizes and
// kinds), its words on a failed run, and the lines of the member bookmd.det.
#include "exchange/domain/ExchangeFile.h"
#include "fuzz/FuzzInput.h"

using namespace qlk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The member's bytes and the archiver's output, apart by a NUL.
    const std::vector<std::string> parts = fuzz::Parts(fuzz::Bytes(data, size), 2);
    (void)exchange::ParseExchangeLines(parts[0]);
    for (const exchange::ArchiveMember& member : exchange::ParseListing(parts[1])) {
        (void)member.Name();
        (void)member.PlainFile();
    }
    (void)exchange::ArchiveDamaged(parts[1]);
    return 0;
}
