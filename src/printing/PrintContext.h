#pragma once
// What the print commands read of the windows around them: the current express template, an
// order row's waybill columns.
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/data/SqlFragment.h"
#include "platform/printengine/PrintEngine.h"
#include "printing/domain/PrintRules.h"

class TDataSet;

namespace qlk::printing {

// The current row of the express-template list; empty values when the list is closed or empty.
ExpressTemplate CurrentExpressTemplate();

// An order row's waybill columns, with the courier code of the template its number was taken under.
OrderWaybill OrderWaybillOf(TDataSet& row);
// The courier code of the express template `templateName`; empty when there is none.
std::string TemplateCourierCode(const std::string& templateName);

// The order list's condition as a whole condition (the list's own begins with " and" when it has
// no time window), and the same with the list's sort for the engine's batches.
SqlFragment ListedCondition();
SqlFragment ListedConditionOrdered();

// The ticked orders under the order list's current condition.
int TickedOrderCount();

// The arguments with the server's clock, which the engine prints as the print time.
TaskKeyArgs WithServerClock(TaskKeyArgs args);

// The recipient columns of an order row.
RecipientTexts RecipientOf(TDataSet& row);

// The own engine prints no recipient that still holds the platform's mask: true when the order of
// `row`, or a ticked order under the order list's current condition, holds one, and the seller
// has been told which and what to do.
bool RefuseMaskedRecipient(TDataSet& row);
bool RefuseMaskedTickedOrders();

// The ticked orders of a batch on an own e-waybill template by what their numbers need (the ids of
// the list's rows, in the list's order), with the first orders of each question named.
struct BatchNumbers {
    std::vector<long long> obtain, unrouted, replace;
    std::vector<NamedNumber> obtainNamed, unroutedNamed, replaceNamed;
    // The 快递单号 of each order of `unrouted` and `replace`, as read.
    std::unordered_map<long long, std::string> held;
};
// Read beside the window, the template couriers' codes once for the whole list.
BatchNumbers TickedOrdersNumbers(const ExpressTemplate& t, int providerMode);

// Puts the orders query on the row that holds its current order's label; false, the query
// where it was, when that row is not listed.
bool ToHeadRow(TDataSet& orders);

// The current shop's row number in the shop table, 0 when there is none.
int CurrentShopRow();

// Opens the ship prompt modally with `tag` when a print ends in it, and says whether it did: a
// new shop's (ver 1) printed order on the 未打印 tab unless the prompt was turned off, or always
// when 打印后提示发货 is ticked. `orderCounts` false leaves only the second rule.
bool OpenShipPromptIfDue(bool orderCounts, int tag);

// Tells the user that the own engine did not print, in its words.
void ReportEngineFailure();

// Offers the parcels of a multi-parcel order (several numbers) in the parcel choice, which then opens the print dialog;
// false for any other order.
bool OfferParcelChoice(TDataSet& orders);

}  // namespace qlk::printing
