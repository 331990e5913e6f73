// TForm1::waybserch: the e-waybill subscription of the current template's courier at the
// current account's provider, with its branches and remaining numbers, prepared for the waybill
// dialog and written into the account row.
#include <functional>
#include <optional>
#include <string>

#include "core/MakerServer.h"
#include "core/PddRouter.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "waybill/domain/SubscriptionReply.h"
#include "waybill/Transports.h"
#include "platform/data/SameRow.h"
#include "platform/os/Log.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"
#include "printing/Unit5.h"
#include "shops/Unit2.h"
#include "shops/Unit31.h"
#include "waybill/Unit12.h"
#include "waybill/domain/NumberBatch.h"
#include "waybill/domain/WaybillReply.h"
#include "waybill/domain/WaybillRequest.h"

namespace qlk::gateways {

using qlk::waybill::AdjustedBrandCode;
using qlk::waybill::BranchValues;
using qlk::waybill::FurtherBranches;
using qlk::waybill::IsUnlimitedCourier;
using qlk::waybill::KeepsQuantity;
using qlk::waybill::KeysFor;
using qlk::waybill::kUnlimited;
using qlk::waybill::ListedBranch;
using qlk::waybill::MakerServerPostWhilePainting;
using qlk::waybill::PddCallWhilePainting;
using qlk::waybill::PostLinkGateway;
using qlk::waybill::QuantityValue;
using qlk::waybill::ReadBranchValues;
using qlk::waybill::SubscriptionKeys;
using qlk::waybill::TextValue;

namespace {

const char* const kInfoCaption = "提示信息";
const char* const kNetworkFailed = "数据获取失败！请检查网络是否已连接？";

// The first `bytes` bytes of the reply as the provider counts them (GBK).
std::string Head(const std::string& reply, std::size_t bytes) { return qlk::text::CutToBytes(reply, bytes); }

class SubscriptionQuery {
public:
    explicit SubscriptionQuery(TForm1& main)
        : main_(main),
          dialog_(*Form12),
          account_(*main.ADOTable1),
          template_(*Form2->MemTableEh1),
          keys_(KeysFor(main.ProviderMode)) {}

    int Run() {
        Form5->Label9->SetCaption("");
        KeepOrderOnGridRow();
        if (main_.ProviderMode == 3) return ExpressDataBalance();
        const std::optional<std::string> reply = Fetch();
        if (!reply) return 0;
        // A page, noise or a reply cut short says nothing about the subscription: neither the
        // account row nor the dialog may take anything from it.
        if (!qlk::waybill::IsJsonObject(*reply)) {
            qlk::os::Log("subscription query: an unreadable reply: " + qlk::waybill::ReplyForLog(*reply));
            Say("电子面单订购信息获取失败！服务器的回复无法识别，详情已记入日志，请稍后重试。");
            return 0;
        }
        if (Refused(*reply)) return 0;
        return ReadSubscription(*reply);
    }

private:
    std::string Account(const char* column) const { return account_.FieldByName(column)->AsString(); }
    void SetAccount(const char* column, const std::string& value) { account_.FieldByName(column)->SetAsString(value); }
    std::string Template(const char* column) const { return template_.FieldByName(column)->AsString(); }

    void KeepOrderOnGridRow() { qlk::data::LocateSameRow(*main_.ADOQuery1, *main_.MemTableEh1, "id"); }

    void Say(const std::string& text) { Application->MessageBox(text, kInfoCaption, MB_OK); }

    // The provider's reply, or nothing after a failure that has been reported.
    std::optional<std::string> Fetch() {
        const std::string code = Template("code");
        switch (main_.ProviderMode) {
        case 1:
            try {
                return MakerServerPostWhilePainting(main_.RunSession(), main_.Label61->Caption() + "waybserch1.jsp",
                                                    qlk::core::TaobaoProxyBody(Account("sess"), code));
            } catch (const std::exception& e) {
                qlk::os::LogSwallowed("subscription query at the maker's server", e);
                Say(kNetworkFailed);
                return std::nullopt;
            }
        case 2: {
            const std::string content = qlk::waybill::CompactJson().Object().String("cpCode", code).End().Text();
            const std::string type = "TMS_WAYBILL_SUBSCRIPTION_QUERY";
            const qlk::waybill::LinkDigest digest = std::bind_front(&TForm1::Md5Basegw, &main_);
            std::optional<std::string> reply = PostLinkGateway(*main_.IdHTTP1, digest, Account("sesst"), content, type);
            // The gateway sometimes answers a first query with a short stub.
            if (reply && qlk::text::ByteLength(*reply) < 50 && !Contains(*reply, "Col"))
                reply = PostLinkGateway(*main_.IdHTTP1, digest, Account("sesst"), content, type);
            return reply;
        }
        case 4: {
            qlk::core::SetProgramDateFormats();
            const qlk::core::PddApplication app = main_.Link.Pdd(Account("sess"));
            const qlk::core::PddRouterCall call = qlk::core::BuildPddRouterCall(
                app, "pdd.waybill.search", {{"wp_code", code}}, main_.ServerSeconds() - 28800);
            std::string reply;
            try {
                reply = PddCallWhilePainting(main_.RunSession(), app.gatewayUrl, call.body);
            } catch (const std::exception& e) {
                qlk::os::LogSwallowed("pdd.waybill.search", e);
                Say(kNetworkFailed);
                return std::nullopt;
            }
            reply = qlk::core::ReplyText(reply);
            main_.Memo1->SetText(reply);
            return reply;
        }
        default: return std::string();
        }
    }

    // Screens the reply for a refused authorisation; true when the query ends there.
    bool Refused(const std::string& reply) {
        const bool noWaybillAccount = Account("快递").empty();
        if (main_.ProviderMode == 1) {
            if (Contains(Head(reply, 18), "cainiao_waybill")) return false;
            if (Contains(Head(reply, 13), "error_")) {
                Say(noWaybillAccount ? "首次获取电子面单号，请在基础设置中获取电子面单授权！"
                                     : "首次使用或软件使用期限已到，需在基础设置中获取电子面单授权！");
                Reauthorise();
            }
            return true;
        }
        if (main_.ProviderMode != 2 && main_.ProviderMode != 4) return false;
        const std::string head = Head(reply, 25);
        if (Contains(head, "error_response")) {
            Say("首次使用或软件使用期限已到，需在基础设置-店铺管理中重新授权！");
        } else if (Contains(head, "false")) {
            Say(noWaybillAccount ? "首次获取电子面单号，请在基础设置中获取电子面单授权！"
                : Contains(reply, "鉴权失败") ? "软件非淘电子面单授权失效，请在基础设置中重新获取电子面单授权！"
                                              : "首次使用或软件使用期限已到，需在基础设置中获取电子面单授权！");
        } else {
            return false;
        }
        Reauthorise();
        return true;
    }

    // An account without any token is set up anew; one with a token is authorised again.
    void Reauthorise() {
        if (Account("sess").empty() && Account("sesst").empty())
            main_.SpeedButton7->Click();
        else
            Form31->SpeedButton5->Click();
    }

    void ShowQuantity(const std::string& quantity) {
        dialog_.Label6->SetCaption(quantity);
        Form5->Label9->SetCaption(quantity);
    }

    // District, city, town and courier of the selected branch; detail and province only when given.
    void WriteBranchAddress(const BranchValues& values) {
        if (values.detail) SetAccount("详址", *values.detail);
        SetAccount("区县", values.district.value_or(""));
        SetAccount("城市", values.city.value_or(""));
        SetAccount("街道", values.town.value_or(""));
        SetAccount("快递", values.courier.value_or(Template("code")));
        if (values.province) SetAccount("省", *values.province);
    }

    int ReadSubscription(const std::string& reply) {
        dialog_.SubscriptionJson = reply;
        dialog_.Label4->SetCaption(Template("gname"));
        dialog_.ComboBox1->Items()->Clear();
        const BranchValues first = ReadBranchValues(reply, keys_);
        // Subscribed is decided over the whole reply: the first branch may lack a quantity, or a
        // provider may write a branch's name before its code, which ends the first record early.
        const std::optional<std::string> anyQuantity = QuantityValue(reply, keys_.quotedQuantity);
        if (!anyQuantity) {
            // No subscription for this courier: the dialog offers the application page.
            dialog_.ComboBox1->SetText("");
            dialog_.Label6->SetCaption("");
            dialog_.Label7->Show();
            dialog_.SpeedButton12->Show();
            main_.RefreshShopList();
            return 1;
        }
        dialog_.Label7->Hide();
        dialog_.SpeedButton12->Hide();
        ShowQuantity(first.quantity.value_or(*anyQuantity));

        account_.Edit();
        if (auto code = TextValue(reply, keys_.branchCode)) SetAccount("branch_code", *code);
        main_.BrandCode = AdjustedBrandCode(first.brand.value_or("default"), Template("id"), dialog_.Label4->Caption());
        if (auto name = TextValue(reply, keys_.branchName)) {
            for (TControl* c : std::initializer_list<TControl*>{dialog_.Label2, dialog_.Label3, dialog_.ComboBox1})
                c->Show();
            SetAccount("网点", *name);
            dialog_.ComboBox1->Items()->Add(Account("网点"));
        } else {
            dialog_.Label2->Hide();
            dialog_.ComboBox1->Hide();
            if (!KeepsQuantity(main_.BrandCode)) dialog_.Label6->SetCaption(kUnlimited);
        }
        dialog_.ComboBox1->SetItemIndex(0);
        WriteBranchAddress(first);
        account_.Post();

        WalkBranches(reply);
        // After the walk: the sender address an account lacks is that of the branch its numbers come from.
        account_.Edit();
        CompleteSender();
        account_.Post();
        main_.RefreshShopList();
        return 1;
    }

    // An account without its own sender address takes the selected branch's.
    void CompleteSender() {
        if (!Account("address").empty()) return;
        if (Account("prov").empty()) {
            const struct {
                const char* to;
                const char* from;
                TEdit* edit;
            } parts[] = {{"prov", "省", main_.Edit26},
                         {"city", "城市", main_.Edit27},
                         {"area", "区县", main_.Edit28},
                         {"town", "街道", main_.Edit29}};
            for (const auto& p : parts) {
                SetAccount(p.to, Account(p.from));
                p.edit->SetText(Account(p.to));
            }
            main_.Edit3->SetText(Account("address"));
        }
        const std::string whole = Account("地址");
        if (Account("详址") != whole && !whole.empty()) {
            if (!Account("city").empty() && Contains(whole, Account("city"))) {
                // The sender's address without the parts it repeats.
                for (const char* part : {"city", "prov", "area", "town"})
                    SetAccount("地址", StringReplace(Account("地址"), Account(part), "", ReplaceFlags::First));
            }
            SetAccount("address", Account("地址"));
        } else {
            SetAccount("address", Account("详址"));
        }
        SetAccount("地址", Account("prov") + Account("city") + Account("area") + Account("town") + Account("address"));
        main_.Edit3->SetText(Account("address"));
    }

    // Lists every branch after the first and moves the selection on while the selected branch
    // has no numbers left.
    void WalkBranches(const std::string& reply) {
        int item = 1;
        for (const ListedBranch& branch : FurtherBranches(reply, keys_)) {
            dialog_.ComboBox1->Items()->Add(branch.name);
            int left = 0;
            // A quantity that is no whole number counts as numbers left.
            if (TryStrToInt(dialog_.Label6->Caption(), left) && left == 0) {
                account_.Edit();
                SetAccount("网点", branch.name);
                dialog_.ComboBox1->SetItemIndex(item);
                if (branch.code) SetAccount("branch_code", *branch.code);
                if (branch.values.quantity) ShowQuantity(*branch.values.quantity);
                WriteBranchAddress(branch.values);
                account_.Post();
            }
            ++item;
        }
    }

    // Direct courier accounts: the express-data service knows the balance of a few couriers.
    int ExpressDataBalance() {
        const std::string courierName = Template("gname");
        dialog_.Label4->SetCaption(courierName);
        // The list may still hold another provider's branches; none of them belongs here.
        dialog_.ComboBox1->Items()->Clear();
        if (IsUnlimitedCourier(courierName)) {
            SetCourier(Template("code"));
            if (!KeepsQuantity(main_.BrandCode)) dialog_.Label6->SetCaption(kUnlimited);
            Form5->Label9->SetCaption("");
        } else {
            const std::string courier = courierName == "韵达"   ? "YD"
                                        : courierName == "安能" ? "ANE"
                                        : courierName == "天天" ? "HHTT"
                                        : courierName == "德邦" ? "DBL"
                                                                : Template("code");
            SetCourier(courier);
            if (courierName == "中通" || courierName == "百世" || courierName == "优速")
                QueryBalance(courier);
            else
                dialog_.Label6->SetCaption("未知");
        }
        dialog_.Label7->Hide();
        dialog_.SpeedButton12->Hide();
        return 1;
    }

    void SetCourier(const std::string& courier) {
        account_.Edit();
        SetAccount("快递", courier);
        account_.Post();
        main_.RefreshShopList();
        dialog_.ComboBox1->SetText("");
    }

    void QueryBalance(const std::string& courier) {
        const std::string station = Template("typtext3");
        dialog_.ComboBox1->Items()->Add(station);
        dialog_.ComboBox1->SetItemIndex(0);
        const std::string content = qlk::waybill::CompactJson('\'')
                                        .Object()
                                        .String("ShipperCode", courier)
                                        .String("CustomerName", Template("typtext1"))
                                        .String("CustomerPwd", Template("typtext2"))
                                        .String("StationCode", station)
                                        .String("StationName", station)
                                        .End()
                                        .Text();
        const std::string reply = StringReplace(main_.waybgetk(content, "1127"), " ", "");
        if (Contains(reply, "\"Success\":true")) {
            ShowQuantity(qlk::waybill::AvailableQuantity(reply));
        } else {
            dialog_.Label6->SetCaption("未知");
            // The transport's "err" is shown as it stands; of anything else, the service's own words.
            if (reply != "err") qlk::os::Log("express-data balance refused: " + qlk::waybill::ReplyForLog(reply));
            const std::string said = qlk::waybill::PeerErrorText(reply);
            ShowMessage(reply == "err"                       ? reply
                        : !qlk::waybill::IsJsonObject(reply) ? std::string(qlk::waybill::kUnreadableReply)
                        : said.empty()                       ? "单号余量查询失败，详情已记入日志。"
                                                             : "单号余量查询失败！" + said);
        }
    }

    TForm1& main_;
    TForm12& dialog_;
    TDataSet& account_;
    TDataSet& template_;
    const SubscriptionKeys keys_;
};

}  // namespace

}  // namespace qlk::gateways

int TForm1::waybserch() { return qlk::gateways::SubscriptionQuery(*this).Run(); }
