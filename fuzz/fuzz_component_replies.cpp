// What a print component answers, read as the print window reads it: a configuration reply (its
// logo flags and offsets), a preview reply and a progress notice; and the further parcels cut out
// of a multi-parcel command.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "printing/domain/ComponentReplies.h"

using namespace qlk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reply, the task out and the parcel numbers, apart by NULs.
    const std::vector<std::string> parts = fuzz::Parts(fuzz::Bytes(data, size), 3);
    const std::string reply = printing::CleanReply(parts[0]);
    if (!printing::EndsFailed(reply)) {
        for (const bool pdd : {false, true}) (void)printing::ReportedLogoFlags(reply, pdd);
        (void)printing::TakeReportedOffsets(reply, {"0.00", "0.00", "0"}, "ydcn-1");
        (void)printing::TakeReportedOffsets(reply, {"1.25", "-0.50", "1"}, "pddyd-1");
    }
    (void)printing::PreviewAddress(reply);
    if (printing::IsProgressNotice(reply)) {
        // What follows a frame's first object changes nothing of the notice.
        const std::string followed = reply + '\0' + parts[2];
        if (!printing::IsProgressNotice(followed) ||
            printing::IsNoticeOfTask(followed, parts[1]) != printing::IsNoticeOfTask(reply, parts[1]))
            std::abort();
        if (printing::IsNoticeOfTask(reply, parts[1]))
            (void)printing::FurtherParcelCommands(parts[0], parts[2], parts[1], "打印机");
    }
    (void)printing::SplitAtBlanks(parts[2]);
    return 0;
}
