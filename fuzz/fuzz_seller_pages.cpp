// The seller centre's pages as the web reader reads them: the sold list and an order's detail.
#include "download/domain/SellerPages.h"
#include "fuzz/FuzzInput.h"

using namespace qlk::download;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page = qlk::fuzz::Bytes(data, size);
    const SoldList list = ReadSoldList(page);
    (void)OrdersToRead(list);
    (void)RecognisePage(page.substr(0, 4096), "cdn");
    const std::vector<std::string> codes{"A1", "B2"};
    DetailInputs inputs{.orderNo = "3100000002", .flag = 1, .goodsCodes = &codes};
    (void)ParseDetailPage(page, inputs);
    return 0;
}
