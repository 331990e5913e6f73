#pragma once
// Where a waybill request takes its values: the order, account and template rows, the print
// dialog's freight values, the Pinduoduo recipient texts and the region table's postcodes.
#include <string>

#include "waybill/WaybillRequest.h"

class TDataSet;
class TADOQuery;
class TForm1;

namespace qlk::waybill {

WaybillAccount ReadAccount(TDataSet& account);
// The template window's current template row.
WaybillTemplate ReadTemplate(TDataSet& templates);
WaybillOrder ReadOrder(TDataSet& order);
FreightValues ReadFreight();
// The recent row of the platform order number; empty texts when there is none.
PddRecipient ReadPddRecipient(TADOQuery& scratch, const std::string& tradeNo);

// Everything one order's request reads, from the main window's current rows.
ApplyInputs CurrentInputs(TForm1& main);

// The postcode an express-data request sends for a postal courier's order, found in the
// region table by the order's province, city and district.
struct PostcodeLookup {
    std::string postcode;   // what the request sends
    bool found = false;     // a region row gave a postcode the order may keep
    int districtIndex = 0;  // region rows passed before the order's district
};
PostcodeLookup LookUpPostcode(TADOQuery& scratch, const WaybillOrder& order);
// The order's address with the postcode appended, unless it names it already; empty when it does.
std::string AddressWithPostcode(const std::string& detail, const std::string& postcode);

}  // namespace qlk::waybill
