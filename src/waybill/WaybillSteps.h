#pragma once
// Steps the single-order engine, the batch run and the multi-parcel window share: the contents
// text, the order's request, keeping an issued number safe and writing it into the order.
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "orders/domain/OrderTable.h"
#include "waybill/MainWindowPart.h"
#include "waybill/domain/NumberRecovery.h"
#include "waybill/domain/NumberRequest.h"
#include "waybill/domain/NumberStore.h"
#include "waybill/domain/WaybillReply.h"

class TComboBox;
class TDataSet;
class TTabControl;

namespace qlk::core {
class ESchemaMissing;
class Session;
}  // namespace qlk::core

namespace qlk::waybill {

// What the user reads when a number request found no answer from the network.
inline constexpr const char* kNumberNetworkFailed = "单号获取失败！请检查网络是否已连接？";

// The contents text of an order row in `format`; "001" when it gives nothing.
std::string ComposeContents(const ContentsFormat& format, TDataSet& row);

// The request of the order under the orders query in the current provider's form. `in` brings
// the account, template, freight values and brand code; the order's values are read here. For a
// postal courier's express-data order the region table's postcode is stored in the order first.
PreparedRequest PrepareRequest(qlk::core::Session& session, ApplyInputs in, const RequestForm& form);

// Writes back what the journal files and table hold for orders that lack their numbers; nothing
// when the order file has no journal yet (`handOver` has been asked to have the updater add it,
// when the updater is there).
std::optional<RecoveryReport> RecoverNumbers(qlk::core::Session& session,
                                             const std::function<void(const qlk::core::ESchemaMissing&)>& handOver,
                                             OthersToTake which = OthersToTake::Ended);

// The order under the orders query is this program's to number under the template tab
// `templateTab` while it holds `expected`; the user has been told why not otherwise, and
// WaybillResult is 1. Numbers the journal file still holds go into their orders first, and the
// journal has room for this order's number before it is asked for: a full disk raises
// qlk::os::EDiskFull, with the claim let go.
bool ClaimCurrentOrder(qlk::core::Session& session, const std::string& expected, const std::string& templateTab);
// Lets the claim of the order under the orders query go.
void ReleaseCurrentOrder(qlk::core::Session& session);

// A number the provider issued for the order under the orders query under the template tab
// `templateTab`: written into the journal file at once, then into the order (and, with `mirror`,
// the grid's row) while the order still holds `expected`. Kept numbers are logged; the outcome
// says what was kept. A journal write that fails raises, with the number kept in memory for the
// next recovery.
StoreOutcome StoreIssuedNumber(qlk::core::Session& session, const std::string& templateTab, const std::string& number,
                               const std::string& expected, bool appended, const qlk::orders::FieldValues& values,
                               bool mirror);
// What the user reads of a number that did not go into its order (the outcome stored nothing).
std::string NotStoredMessage(const std::string& number, const StoreOutcome& outcome);

// The columns a reply with a number writes: the number unless the order under the orders query
// holds several parcels, the template tab, the platform logistics id and the routing read from
// the reply.
qlk::orders::FieldValues NumberedValues(TDataSet& order, const std::string& templateTab,
                                        const std::optional<std::string>& number, const Routing& routing,
                                        const std::string& wpid);

// Writes the values into the order under the orders query and, with `mirror`, into the same
// order's row of the grid buffer.
void StoreOrderValues(qlk::core::Session& session, const qlk::orders::FieldValues& values, bool mirror);
// Shows values the order file already holds in the orders query's current row and, with `mirror`,
// in the same order's row of the grid buffer, writing nothing.
void ShowStoredValues(qlk::core::Session& session, const qlk::orders::FieldValues& values, bool mirror);

// What the user reads when a request stopped on an unexpected error, which goes to the log; nothing
// for data switched under it, which the program tells once it has read the new data.
std::string UnexpectedFailure(const char* where, const std::exception& e);

// The print dialog's freight members for the requests, from its freight lists and the asking
// dialog's receipt and cargo lists; `numbo` "PD" gives the Pinduoduo fragments.
void ComputeFreightValues(const TComboBox& receipt, const TComboBox& cargo, const std::string& numbo);

// Who explains a refusal: the single-order engine, a multi-parcel request of the Taobao proxy,
// the link gateway or the express-data service, or a Pinduoduo multi-parcel request.
enum class RefusalWording { SingleOrder, Parcel, PddParcel };
// Tells the user why a reply without a number for the order under the orders query was refused,
// with at most the provider's own short words (the whole reply goes to the log), and opens in
// `window` what mends it; sets WaybillResult to 1.
void ExplainRefusal(qlk::core::Session& session, const MainWindowPart& window, const std::string& reply,
                    RefusalWording wording);
// The same for a cause already known; `otherText` is what an unexplained refusal shows.
void ExplainRefusalCause(qlk::core::Session& session, const MainWindowPart& window, RefusalCause cause,
                         const std::string& otherText, RefusalWording wording);
// The message of a refusal that no rule explains.
std::string OtherRefusalText(const std::string& reply);

// Places the orders query on the row that holds the number of the grid buffer's current order;
// false when the grid or the list holds none (a head the list hides is named to the user).
bool FindHeadRow(qlk::core::Session& session);
// Places `rows` on the row that holds the number of the order of `from`'s current row (`from` may
// be `rows`); when a line's head is not in `rows`, tells the user to find the order under 全部
// before `then`, and is false.
bool LocateOrderHead(TADOConnection& orders, TDataSet& from, TDataSet& rows, const std::string& then);

// A reply with print data makes the current template a print-component template (zjid 2) in the
// template window and in the stored templates; a template that has a zjid keeps it.
void MarkPrintComponentTemplate();

// The caption of the selected template tab.
std::string TemplateTabCaption(TTabControl& tabs);

}  // namespace qlk::waybill
