// Routing texts: the print data whose routing a number request left unread, an express-data
// reply's routing for one parcel and for several, a destination split from its code, and the
// courier area service's sorting mark.
#include "fuzz/FuzzInput.h"
#include "waybill/domain/SortingMark.h"
#include "waybill/domain/WaybillReply.h"

using namespace qlk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int districtIndex = data[0];
    // The reply, then the recipient's province, city and district, apart by NULs.
    const std::vector<std::string> parts = fuzz::Parts(fuzz::Bytes(data + 1, size - 1), 4);
    const std::string& reply = parts[0];
    (void)waybill::RoutingOfPrintDataText(reply);
    const waybill::ExpressReply express = waybill::ReadExpressReply(reply);
    const waybill::RecipientRegion region{parts[1], parts[2], parts[3]};
    for (const char* courier : {"YTO", "UC", "EMS", "YZPY", "ZTO", "SF"}) {
        (void)waybill::ExpressRouting(express, courier, region, districtIndex);
        (void)waybill::ParcelExpressRouting(express, courier);
    }
    (void)waybill::SplitDestination(reply);
    for (const bool zto : {false, true}) (void)waybill::SortingMark(reply, zto);
    return 0;
}
