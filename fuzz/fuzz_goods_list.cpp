// A goods refresh: a Taobao shop's list in one reply, another shop's page by page from the
// router, read into goods and stored in the installed goods catalogue (the store rolled back, so
// every input meets the same catalogue).
#include <stdexcept>

#include "contents/domain/GoodsTable.h"
#include "fuzz/InstalledProgram.h"

using namespace qlk;

namespace {

// A page past the input's: the router did not answer.
struct NoMorePages : std::runtime_error {
    NoMorePages() : std::runtime_error("no more pages") {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const contents::GoodsShop shop{"店铺", data[0] % 2 ? "TB" : "PIN_DUO_DUO", false};
    // The pages, apart by NULs.
    const std::vector<std::string> pages = fuzz::Parts(fuzz::Bytes(data + 1, size - 1), 8);
    contents::GoodsFetchResult fetched;
    try {
        fetched = contents::FetchGoodsList(shop.type, [&](int page) {
            if (page > static_cast<int>(pages.size())) throw NoMorePages();
            return pages[static_cast<std::size_t>(page - 1)];
        });
    } catch (const NoMorePages&) {
        return 0;
    }
    if (fetched.outcome != contents::GoodsFetch::Goods) return 0;
    // Never committed: rolled back as it goes.
    TADOTransaction transaction(&fuzz::ArchiveFile());
    contents::StoreGoodsRefresh(fuzz::ArchiveFile(), shop, data[0] / 2 % 2, fetched.items, EncodeDate(2026, 3, 1));
    return 0;
}
