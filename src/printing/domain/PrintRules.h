#pragma once
// Rules the print commands share about templates and orders.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/SqlFragment.h"

namespace qlk::printing {

// The lines a print lists as an order's goods: those its contents text names, so a line of an
// order of several lines that its refund holds back is left out as the label leaves it out.
SqlFragment ContentsLines();

// The stock-up list of the rows `condition` selects: goods name, code and variant with their
// quantities summed over the lines the orders' contents name.
SqlFragment StockListStatement(const SqlFragment& condition);

// The current express template as printing reads it.
struct ExpressTemplate {
    std::string id, name, group, gname, code, numbo, cmid, did, wpid;
    int zjid = 0;
};

// What an order holds of its waybill.
struct OrderWaybill {
    std::string number;           // 快递单号
    std::string courier;          // 快递
    std::string destination;      // 目的地
    std::string destinationCode;  // 目的地编码
    std::string cpcode;           // the courier or platform logistics id the number was issued under
    std::string courierCode;      // the courier code of the template 快递 names; empty when none does
};

// What the waybill number an order holds is to the thermal template it prints on.
enum class HeldNumber {
    None,          // no number
    Fitting,       // a number the template prints: taken under it or issued for its courier
    OtherCourier,  // a number of another courier, or of one the order does not name
};
// A number taken under the template (快递 its name) fits; so does one issued under the template's
// platform id (cpcode its wpid), or taken under a template of its courier when the order names no
// platform id. On the own engine, which needs no print data of the issuing platform, any number of
// the template's courier fits.
HeldNumber HeldNumberFor(const ExpressTemplate& t, const OrderWaybill& order, bool ownEngine);

// The question asked before an order's number of another courier is replaced by a new one.
std::string ReplaceNumberQuestion(const std::string& orderNo, const std::string& number,
                                  const std::string& templateName);

// The question asked before the own engine prints an order's number of the template's courier
// that came without routing: the label would carry no sort code and no hub, which only a number
// request gives (the service gives the number it owes the order again, or a new one).
std::string UnroutedNumberQuestion(const std::string& orderNo, const std::string& number);

// What stops a batch on an own e-waybill template before anything prints: the orders (their order
// numbers) still without a number of the template's courier.
std::string MissingNumbersMessage(const std::vector<std::string>& orderNos);
std::string MissingNumbersMessage(std::size_t missing, const std::vector<std::string>& named);

// The orders a batch on an own e-waybill template leaves out, each kind counted with its first
// order numbers named: those holding another courier's number the user chose not to replace, and
// those still without a number of the template's courier.
struct LeftOutOrders {
    std::size_t otherCourier = 0, unnumbered = 0;
    std::vector<std::string> otherCourierNamed, unnumberedNamed;
    std::size_t Count() const { return otherCourier + unnumbered; }
};
// What the batch tells before it prints the `printing` orders left (none: nothing prints).
std::string LeftOutMessage(const LeftOutOrders& left, std::size_t printing);

// The closing word of a run that passed over `count` of its orders, the first of them `named`.
std::string RunLeftOutMessage(std::size_t count, const std::vector<std::string>& named);

// What a batch on an own e-waybill template does with a ticked order's number before it prints,
// as the print of that one order would: print it as held, get one first, or ask whether a held
// number without routing, or one of another courier, is replaced.
enum class BatchNumberStep { Print, Obtain, AskUnrouted, AskReplace };
BatchNumberStep BatchNumberStepOf(const ExpressTemplate& t, const OrderWaybill& order, int providerMode);

// A batch asks once for all its orders of one kind: `count` orders, the first of them `named` by
// their order numbers (no more than kQuestionOrdersNamed are). One order is asked as it is alone.
inline constexpr std::size_t kQuestionOrdersNamed = 5;
struct NamedNumber {
    std::string orderNo, number;
};
std::string UnroutedNumbersQuestion(std::size_t count, const std::vector<NamedNumber>& named);
std::string ReplaceNumbersQuestion(std::size_t count, const std::vector<NamedNumber>& named,
                                   const std::string& templateName);

// Order numbers in a message: the first `limit` of `named`, joined, and "等" when `count` holds more.
std::string NamedOrders(std::size_t count, const std::vector<std::string>& named, std::size_t limit);

// A thermal template needs the order's waybill number first when the order has no routing or no
// number, and with `compareCourier` also when its number is of another courier's template.
bool NeedsWaybillNumber(const ExpressTemplate& t, const OrderWaybill& order, bool compareCourier);

// Whether a print goes to a local print component rather than the own print engine: a template
// file of a component ("cn"), or, when a waybill is printed (print kind 0), a Pinduoduo thermal
// template or a thermal template a component renders (zjid).
bool IsComponentTemplate(const std::string& templateFile, int providerMode, const ExpressTemplate& t,
                         int printKind = 0);

// The freight couriers whose direct accounts serve templates of any courier code.
bool IsFreightCourier(const std::string& courierCode);

// Whether the shop's subscription must be checked against the template's courier: not for a
// direct-courier template ("KT") when the shop's courier is a freight courier.
bool SubscriptionCheckApplies(const ExpressTemplate& t, const std::string& shopCourier);

// An express template the own print engine renders: no component file ("cn"), not a Pinduoduo
// thermal template, and either not thermal or thermal without a component (zjid 0).
bool IsOwnEngineTemplate(const std::string& templateFile, int providerMode, const ExpressTemplate& t);

// Whether an own template's file is fetched from the maker's site when the program folder lacks
// it: a component's template ("cn", zjid, Pinduoduo thermal) has none to fetch.
bool TemplateFileIsFetched(const std::string& templateFile, int providerMode, const ExpressTemplate& t);

// The Pinduoduo component refuses virtual printers, whose names hold "Document" and "Writer".
bool RefusedVirtualPrinter(int providerMode, const std::string& printer);

// The remaining-numbers label reads 无限制 for couriers that do not count numbers out, unless the
// account is a freight account (brand codes FW and FOP).
bool UnlimitedNumbers(const std::string& courierName, const std::string& brandCode);

// Whether a recipient still holds the platform's mask ("赵**", "199****8475", "文化路***"): a label
// printed from the order's own texts would carry the stars.
struct RecipientTexts {
    std::string name, mobile, phone, detail;
};
bool RecipientMasked(const RecipientTexts& recipient);

// Why the own engine prints no such recipient, and what the seller does: the field of the one
// order printed, or the ticked orders named by their order numbers.
std::string MaskedRecipientRefusal(const RecipientTexts& recipient);
// `masked` orders, of which the first `named` are named (no more than kMaskedOrdersNamed are).
inline constexpr std::size_t kMaskedOrdersNamed = 10;
std::string MaskedOrdersRefusal(std::size_t masked, const std::vector<std::string>& named);

// Why the label of order `orderNo` was not printed: it names no `missing` (as the seller calls the
// parts). Print data its number came with carries the recipient it was issued for, so that
// number goes before the recipient can print.
std::string BlankRecipientRefusal(const std::string& orderNo, const std::string& missing, bool fromPrintData);

// What the parcel choice offers for an order's numbers: 全部, then each number in order.
std::vector<std::string> ParcelChoices(const std::string& numbers);

// Whether the ship prompt opens after a print: always while 打印后提示发货 is ticked; otherwise for
// an order that counts, of a shop on the new service, printed from the 未打印 tab, unless the
// prompt's own box turned it off.
struct ShipPromptCase {
    bool promptAfterPrint = false;
    bool orderCounts = false;
    bool newServiceShop = false;
    bool fromUnprintedTab = false;
    bool promptTurnedOff = false;
};
bool ShipPromptDue(const ShipPromptCase& c);

// Where the order grid goes after it was reopened, from its old record number `recNo` (from 1):
// nowhere (nullopt) when it holds fewer than two rows, the same row while it exists, else the
// one before.
std::optional<int> RowAfterRefresh(int recNo, int rowCount);

// Print offsets: centimetres with two decimals in the dialog, whole ten-thousandths of a
// centimetre (cut towards zero) in the settings file. Nothing when the text is no number or
// no offset a page could have.
std::optional<int> OffsetUnits(const std::string& centimetres);
std::string OffsetCentimetres(int units);
// The offset box after a press of its spin arrow: `step` centimetres on, two decimals; a box
// without a number counts as 0.
std::string SteppedOffset(const std::string& centimetres, double step);

}  // namespace qlk::printing
