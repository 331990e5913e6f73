#pragma once
// Steps the single-order engine, the batch run and the multi-parcel window share: the contents
// text, the order's request, keeping an issued number safe and writing it into the order.
#include <exception>
#include <optional>
#include <string>

#include "orders/OrderTable.h"
#include "waybill/domain/NumberRequest.h"
#include "waybill/domain/NumberStore.h"
#include "waybill/domain/StoreThread.h"
#include "waybill/domain/WaybillReply.h"

class TADOConnection;
class TComboBox;
class TDataSet;
class TForm1;
class TTabControl;

namespace qlk::core {
class Session;
struct ServerLink;
}  // namespace qlk::core

namespace qlk::waybill {

// What the user reads when a number request found no answer from the network.
inline constexpr const char* kNumberNetworkFailed = "单号获取失败！请检查网络是否已连接？";

// The main window's contents-format switches.
ContentsFormat MainContentsFormat(TForm1& main);
// The contents text of an order row in `format`; "001" when it gives nothing.
std::string ComposeContents(const ContentsFormat& format, TDataSet& row);

// The request of the order under the orders query in the current provider's form. `in` brings
// the account, template, freight values and brand code; the order's values are read here. For a
// postal courier's express-data order the region table's postcode is stored in the order first.
PreparedRequest PrepareRequest(qlk::core::Session& session, ApplyInputs in, const RequestForm& form);

// The number store of the order file on `orders` for this program, on the server clock of `link`.
NumberStore StoreOf(TADOConnection& orders, const qlk::core::ServerLink& link);
// The same store as a batch run opens it on a connection of its own.
StorePlace StorePlaceOf(const TADOConnection& orders, const qlk::core::ServerLink& link);
// This program's journal file in its program folder `appDir`.
NumberJournalFile& ProcessJournal(const std::string& appDir);
// Writes back what the journal files and table hold for orders that lack their numbers; false
// when the order file has no journal yet (the updater has been asked to add it).
std::optional<RecoveryReport> RecoverNumbers(TForm1& main);

// The order under the orders query is this program's to number while it holds `expected`; the
// user has been told why not otherwise, and WaybillResult is 1.
bool ClaimCurrentOrder(qlk::core::Session& session, const std::string& expected);
// Lets the claim of the order under the orders query go.
void ReleaseCurrentOrder(qlk::core::Session& session);

// A number the provider issued for the order under the orders query under the template tab
// `templateTab`: written into the journal file at once, then into the order (and, with `mirror`,
// the grid's row) while the order still holds `expected`. Kept numbers are logged; the outcome
// says what was kept.
StoreOutcome StoreIssuedNumber(qlk::core::Session& session, const std::string& templateTab, const std::string& number,
                               const std::string& expected, bool appended, const qlk::orders::FieldValues& values,
                               bool mirror);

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

// What the user reads when a request stopped on an unexpected error, which goes to the log.
std::string UnexpectedFailure(const char* where, const std::exception& e);

// The print dialog's freight members for the requests, from its freight lists and the asking
// dialog's receipt and cargo lists; `numbo` "PD" gives the Pinduoduo fragments.
void ComputeFreightValues(const TComboBox& receipt, const TComboBox& cargo, const std::string& numbo);

// Who explains a refusal: the single-order engine, a multi-parcel request of the Taobao proxy,
// the link gateway or the express-data service, or a Pinduoduo multi-parcel request.
enum class RefusalWording { SingleOrder, Parcel, PddParcel };
// Tells the user why a reply without a number was refused, with at most the provider's own short
// words (the whole reply goes to the log), and opens what mends it; sets WaybillResult to 1.
void ExplainRefusal(TForm1& main, const std::string& reply, RefusalWording wording);
// The same for a cause already known; `otherText` is what an unexplained refusal shows.
void ExplainRefusalCause(TForm1& main, RefusalCause cause, const std::string& otherText, RefusalWording wording);
// The message of a refusal that no rule explains.
std::string OtherRefusalText(const std::string& reply);

// Places the orders query on the head row of the grid buffer's current order (a merged row's head
// bears its tid as 订单号); false when the grid or the list holds none.
bool FindHeadRow(TDataSet& buffer, TDataSet& orders);

// A reply with print data makes the current template a print-component template (zjid 2) in the
// template window and in the stored templates; a template that has a zjid keeps it.
void MarkPrintComponentTemplate();

// The caption of the selected template tab.
std::string TemplateTabCaption(TTabControl& tabs);

}  // namespace qlk::waybill
