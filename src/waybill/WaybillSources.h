#pragma once
// Where a waybill request takes its values: the order, account and template rows, the print
// dialog's freight values, the Pinduoduo recipient texts and the region table's postcodes.
#include <string>

#include "waybill/domain/WaybillRequest.h"

class TDataSet;
namespace qlk::core {
class Session;
}

namespace qlk::waybill {

WaybillAccount ReadAccount(TDataSet& account);
// The template window's current template row.
WaybillTemplate ReadTemplate(TDataSet& templates);
WaybillOrder ReadOrder(TDataSet& order);
FreightValues ReadFreight();
// Everything one order's request reads, from the session's current rows and brand code.
ApplyInputs CurrentInputs(qlk::core::Session& session);

// host[:port] of the Cainiao cloud-print site, whose standard template addresses the requests
// name.
std::string CloudPrintHost();

}  // namespace qlk::waybill
