#pragma once
// Which orders hold a waybill number: a number belongs to one parcel, so one order at most may
// hold it, and a number given back leaves every order that held it.
#include <string>
#include <utility>
#include <vector>

#include "platform/data/Variant.h"

class TADOConnection;

namespace qlk::waybill {

// A row of the order file whose 快递单号 holds the number among its numbers.
struct NumberHolder {
    long long id = 0;
    std::string tid, orderNo, numbers;
    int outb = 0;
};
std::vector<NumberHolder> RowsHolding(TADOConnection& orders, const std::string& number);

// The rows of orders other than the one of row `rowId` (its own rows share its tid) that hold
// `number`.
std::vector<NumberHolder> OtherOrdersHolding(TADOConnection& orders, long long rowId, const std::string& number);

// The order numbers of `holders`, each once, as the seller reads them: "A、B".
std::string HolderNames(const std::vector<NumberHolder>& holders);

// The numbers of a 快递单号, separated by blanks.
std::vector<std::string> NumbersIn(const std::string& numbers);
// `numbers` (separated by blanks) without every one of `gone`.
std::string WithoutNumbers(const std::string& numbers, const std::vector<std::string>& gone);

// The columns an order's waybill number brings with it, emptied when the order has none.
const std::vector<const char*>& WaybillColumns();

// Takes the numbers `gone` out of every row but `rowId` that holds one, in one transaction: a row
// left with no number loses the waybill columns with it. The rows as they were before.
std::vector<NumberHolder> TakeOutOfOtherRows(TADOConnection& orders, long long rowId,
                                             const std::vector<std::string>& gone);

// What a spread wrote: the head's waybill columns and the ids of the other rows that took them.
struct SpreadNumber {
    std::vector<std::pair<std::string, Variant>> values;
    std::vector<long long> rows;
};

// The waybill columns of the head row `headId` onto the order's other rows (tid `tid`) that held
// the number `replaced`: a number replaced on the head is replaced on the whole order.
SpreadNumber SpreadWaybill(TADOConnection& db, long long headId, const std::string& tid, const std::string& replaced);

// The orders of `tids` none of whose rows holds a number any more are printed no longer: a label
// whose number went back to its provider is void, and the order waits for a new one. An order
// shipped stays printed: its parcel is on its way. Returns the rows it changed.
int UnprintOrdersWithoutNumber(TADOConnection& orders, const std::vector<std::string>& tids);

}  // namespace qlk::waybill
