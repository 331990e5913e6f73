#pragma once
// One order's waybill-number request: the order's values read by its id, the text a provider
// takes, and sending it so that no number is bought twice.
#include <functional>
#include <optional>
#include <string>

#include "waybill/domain/NumberStore.h"
#include "waybill/domain/WaybillRequest.h"

class TADOConnection;

namespace qlk::waybill {

// ---- the order's values

// An order row read by the column names of `shou`.
using ColumnReader = std::function<Variant(const char* column)>;
WaybillOrder OrderFrom(const ColumnReader& column);
// The order line's columns the contents text is made of, and its refund state.
struct OrderGoods {
    std::string name, spec, merchantCode, count, refund;  // 品名 规格 商家编码 数量 退款
};
OrderGoods GoodsFrom(const ColumnReader& column);
// An order row as a run reads it by its id.
struct OrderRow {
    WaybillOrder order;
    OrderGoods goods;
    std::string numbers;  // 快递单号
};
std::optional<OrderRow> ReadOrderRow(TADOConnection& db, long long orderId);
// The recent row of the platform order number; empty texts when there is none.
PddRecipient ReadPddRecipient(TADOConnection& db, const std::string& tradeNo);

// The postcode an express-data request sends for a postal courier's order, found in the region
// table by the order's province, city and district.
struct PostcodeLookup {
    std::string postcode;   // what the request sends
    bool found = false;     // a region row gave a postcode the order may keep
    int districtIndex = 0;  // region rows passed before the order's district
};
PostcodeLookup LookUpPostcode(TADOConnection& db, const WaybillOrder& order);
// The order's address with the postcode appended, unless it names it already; empty when it does.
std::string AddressWithPostcode(const std::string& detail, const std::string& postcode);

// The order's contents text names its goods. A merge cut off before it made the contents anew
// leaves "-", which is no goods name.
inline bool HasContents(const std::string& contents) { return !contents.empty() && contents != "-"; }

// Which columns of an order line its contents text shows, as the main window's settings say.
struct ContentsFormat {
    bool name = false, spec = false, merchantCode = false, count = false;
};
// "001" when the format gives nothing.
std::string ComposeContents(const ContentsFormat& format, const OrderGoods& goods);

// ---- the request

// A character that a GBK peer (the maker's proxy, the link gateway) cannot carry: it would
// reach the waybill as "?".
struct UncarriableText {
    std::string field;      // what the user calls the field
    std::string character;  // the first such character
};
std::optional<UncarriableText> FindUncarriable(const ApplyInputs& in, int providerMode);
std::string UncarriableMessage(const UncarriableText& found);

struct PreparedRequest {
    std::string text;       // after the final pass
    std::string refusal;    // why the order cannot be sent; the text is empty then
    int districtIndex = 0;  // postal couriers' region row of the order's district
};
// The request of `in.order` in the provider's form. The Pinduoduo shop's recipient and a postal
// courier's region are read from `db`; a postcode the region table gives is written into the
// order through `writeOrder` first.
PreparedRequest PrepareRequest(TADOConnection& db, ApplyInputs in, int providerMode, const RequestForm& form,
                               const std::function<void(const ColumnValues&)>& writeOrder);

// ---- sending

// What came of one exchange with a provider.
struct Exchanged {
    enum class Kind {
        Reply,       // the provider answered
        NotReached,  // no connection: the request never left
        Failed,      // the exchange broke off or timed out: the provider may have acted on it
        Refused,     // an HTTP error status
    };
    Kind kind = Kind::Failed;
    std::string reply;  // the provider's answer as program text
    int status = 0;     // the HTTP status of a refusal
    std::string error;  // what went wrong, for the log
};

// Sends one provider's prepared requests.
class NumberSender {
public:
    virtual ~NumberSender() = default;
    virtual Exchanged Send(const std::string& request) = 0;
};

// Sends the request up to `attempts` times, but again only where that cannot buy a second
// number: after a request that never left, or, at the express-data service, which gives the
// number it issued for an order code again.
Exchanged SendSafely(NumberSender& sender, int providerMode, const std::string& request, int attempts);

// The message text of an HTTP refusal.
std::string HttpRefusalMessage(int status);

}  // namespace qlk::waybill
