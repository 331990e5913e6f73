#pragma once
// Steps the single-order engine and the batch run share: the contents text, the request of the
// order under the orders query, and writing a reply's columns into the order.
#include <exception>
#include <optional>
#include <string>

#include "orders/OrderTable.h"
#include "waybill/WaybillReply.h"
#include "waybill/WaybillRequest.h"

class TComboBox;
class TDataSet;
class TForm1;

namespace qlk::waybill {

// What the user reads when a number request found no answer from the network.
inline constexpr const char* kNumberNetworkFailed = "单号获取失败！请检查网络是否已连接？";

// The contents text of an order row by the main window's contents-format switches; "001" when
// they give nothing.
std::string ComposeContents(TForm1& main, TDataSet& row);

struct PreparedRequest {
    std::string text;       // after the final pass
    std::string refusal;    // why the order cannot be sent; the text is empty then
    int districtIndex = 0;  // postal couriers' region row of the order's district
};

// The request of the order under the orders query in the current provider's form. `in` brings
// the account, template, freight values and brand code; the order's values are read here. For a
// postal courier's express-data order the region table's postcode is stored in the order first.
PreparedRequest PrepareRequest(TForm1& main, ApplyInputs in, const RequestForm& form);

// The columns a reply with a number writes: the number unless the order holds several parcels,
// the template tab, the platform logistics id and the routing read from the reply.
qlk::orders::FieldValues NumberedValues(TForm1& main, const std::optional<std::string>& number, const Routing& routing,
                                        const std::string& wpid);

// Writes the values into the order under the orders query and, with `mirror`, into the same
// order's row of the grid buffer.
void StoreOrderValues(TForm1& main, const qlk::orders::FieldValues& values, bool mirror);

// What the user reads when a request stopped on an unexpected error, which goes to the log.
std::string UnexpectedFailure(const char* where, const std::exception& e);

// The print dialog's freight members for the requests, from its freight lists and the asking
// dialog's receipt and cargo lists; `numbo` "PD" gives the Pinduoduo fragments.
void ComputeFreightValues(const TComboBox& receipt, const TComboBox& cargo, const std::string& numbo);

// Who explains a refusal: the single-order engine, a multi-parcel request of the Taobao proxy,
// the link gateway or the express-data service, or a Pinduoduo multi-parcel request.
enum class RefusalWording { SingleOrder, Parcel, PddParcel };
// Tells the user why a reply without a number was refused, and opens what mends it; sets
// WaybillResult to 1.
void ExplainRefusal(TForm1& main, const std::string& reply, RefusalWording wording);

// Places the orders query on the head row of the grid's current order (a merged row's head bears
// its tid as 订单号); false when the grid or the list holds none.
bool FindHeadRow(TForm1& main);

// A reply with print data makes the current template a print-component template (zjid 2) in the
// template window and in the stored templates; a template that has a zjid keeps it.
void MarkPrintComponentTemplate();

// The caption of the selected template tab.
std::string TemplateTabCaption(TForm1& main);

}  // namespace qlk::waybill
