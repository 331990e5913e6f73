// The address of an imported order row: the one-field split by place-name suffixes, and the two
// address passes against the installed region table, with the address carried from a row before.
#include <QString>

#include "exchange/domain/AddressPasses.h"
#include "exchange/domain/AddressSplit.h"
#include "fuzz/InstalledProgram.h"

using namespace qlk;

namespace {

// A cell as the sheet readers give it: characters, never broken UTF-8.
std::string CellText(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // 地址, 省, 城市, 区 and the address of the row before, apart by NULs.
    const std::vector<std::string> parts = fuzz::Parts(fuzz::Bytes(data, size), 5);
    (void)exchange::SplitImportAddress(CellText(parts[0]));

    static exchange::RegionTable regions(fuzz::OrderFile());
    exchange::ImportRow row;
    const char* const columns[] = {"地址", "省", "城市", "区"};
    for (int i = 0; i < 4; ++i)
        if (!parts[i].empty()) row.Set(columns[i], Variant(CellText(parts[i])));
    std::string previous = CellText(parts[4]);
    exchange::FirstAddressPass(row, previous, regions);
    exchange::SecondAddressPass(row, regions);
    return 0;
}
