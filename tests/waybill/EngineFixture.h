#pragma once
// The waybill dialog's confirm against the fake services: an account and a template of one
// provider, orders in the list, and the providers' replies.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "contents/OrderRows.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "CommandFixture.h"
#include "ProviderPaths.h"
#include "devserver/Devserver.h"
#include "orders/domain/OrderTable.h"
#include "platform/net/Deploy.h"
#include "platform/net/IdHTTP.h"
#include "support/EventLoop.h"
#include "waybill/Unit12.h"

namespace enginetest {

using Columns = qlktest::Columns;

using waybilltest::kLinkGatewayPath;

// Each provider's path and a reply giving `number`, with plain routing (or print data).
inline std::string NumberPath(int providerMode) {
    switch (providerMode) {
    case 1: return "/qlkdata/qk/waybgeta1.jsp";
    case 2: return kLinkGatewayPath;
    case 3: return "/api/Eorderservice";
    default: return "/api/router";
    }
}

inline const char* const kPlainPrintData =
    R"(\"data\":{\"routingInfo\":{\"consolidation\":{\"code\":\"571\",\"name\":\"杭州\"},)"
    R"(\"sortation\":{\"name\":\"310\"},\"routeCode\":\"A01\"}})";

inline std::string NumberReply(int providerMode, const std::string& number, bool printData = false) {
    const std::string data = printData ? R"(\"encryptedData\":\"E\",\"signature\":\"S\")" : kPlainPrintData;
    switch (providerMode) {
    case 1:
        return R"({"cainiao_waybill_ii_get_response":{"modules":{"waybill_cloud_print_response":[{"object_id":"1",)"
               R"("print_data":"{)" +
               data + R"(}","waybill_code":")" + number + R"("}]}}})";
    case 2:
        return R"({"success":"true","waybillCloudPrintResponseList":[{"objectId":"1","printData":"{)" + data +
               R"(}","waybillCode":")" + number + R"("}]})";
    case 3:
        return R"({"EBusinessID":"1234567","Order":{"LogisticCode":")" + number +
               R"(","MarkDestination":"310-A05","PackageName":"杭州中心","PackageCode":"P7"},"Success":true})";
    default:
        return R"({"pdd_waybill_get_response":{"modules":[{"object_id":"1","print_data":"{)" + data +
               R"(}","waybill_code":")" + number + R"("}]}})";
    }
}

inline std::string Refusal(const std::string& why) {
    return R"({"error_response":{"code":15,"sub_msg":")" + why + R"("}})";
}

// The stand-in server's express-data service in place of the fake one, with `numbers` left for
// its sandbox account, asked with its keys; the template row of that account.
class ExpressStandIn {
public:
    explicit ExpressStandIn(int numbers) : previous_(Deploy()) {
        DeploySettings deploy = Deploy();
        deploy.SetValue("gateways", "expressdata", server_.Origin().substr(std::string("http://").size()));
        deploy.SetValue("keys", "ExpressDataMerchantId", devservertest::kMerchant);
        deploy.SetValue("keys", "ExpressDataApiKey", devservertest::kApiKey);
        SetDeploy(deploy);
        TIdHTTP().Get(server_.Origin() + "/devserver/waybill?forget=1&quantity=" + std::to_string(numbers));
    }
    ~ExpressStandIn() { SetDeploy(previous_); }
    static gatewaytest::TemplateRow Courier() {
        return gatewaytest::Courier("中通", "ZTO", "zto", "sandbox-zto", "sandbox-zto-pwd", "site");
    }

private:
    DeploySettings previous_;
    devservertest::Devserver server_{{"--deploy", (qlktest::DataDir() / "deploy.ini").string()}};
};

// The order commands' fixture with waiting orders, a provider's account and template, and the
// dialog's confirm pressed as each caller presses it.
class EngineFixture : public waybilltest::CommandFixture {
public:
    // An account and template of provider `providerMode` (courier YTO, or ZTO for the
    // express-data service) with the template's tab selected.
    void UseProvider(int providerMode, std::map<std::string, std::string> account = {},
                     gatewaytest::TemplateRow row = gatewaytest::Courier("圆通", "YTO")) {
        if (providerMode == 3 && row.code == "YTO")
            row = gatewaytest::Courier("中通", "ZTO", "zto", "cust", "pw", "site");
        const std::map<std::string, std::string> defaults = {{"type", providerMode == 4 ? "OTHERS" : "TB"},
                                                             {"快递", row.code},
                                                             {"区县", "余杭区"},
                                                             {"省", "浙江省"},
                                                             {"城市", "杭州市"},
                                                             {"街道", "五常街道"},
                                                             {"详址", "文一西路100号"},
                                                             {"姓名", "张三"},
                                                             {"手机", "13800000000"},
                                                             {"电话", "0571-1"},
                                                             {"seller_id", "2200"},
                                                             {"ver", "1"}};
        for (const auto& [column, value] : defaults) account.emplace(column, value);
        UseAccount(account);
        UseTemplate(providerMode, row);
        ShowTab(Form2->MemTableEh1->FieldByName("name")->AsString());
        Form12->Label7->Hide();
        Form12->Label4->SetCaption(row.gname);
    }

    // The current template's row with `assignments` (an SQL set list), its lists read again and
    // standing on it; its name.
    std::string ChangeTemplate(const std::string& assignments) {
        const std::string name = Form2->MemTableEh1->FieldByName("name")->AsString();
        Form1->ADOConnection2->Execute("update report set " + assignments + " where name=?", {Variant(name)});
        Form2->MemTableEh1->Close();
        Form2->ADOQuery1->Close();
        Form2->MemTableEh1->Open();
        EXPECT_TRUE(Form2->MemTableEh1->Locate("name", Variant(name)));
        return name;
    }

    // A waiting order with a recipient in Hangzhou; `more` changes or adds columns.
    void AddOrder(const std::string& orderNo, const Columns& more = {}) {
        Columns line = qlktest::WaitingLine(orderNo, {{"姓名", "李四"},
                                                      {"手机", "13900000000"},
                                                      {"省", "浙江省"},
                                                      {"城市", "杭州市"},
                                                      {"区", "西湖区"},
                                                      {"详细地址", "文三路1号"},
                                                      {"内件信息", "毛巾*1"},
                                                      {"总数量", "1"},
                                                      {"channel", "TB"}});
        for (const auto& [name, value] : more) {
            bool replaced = false;
            for (auto& [have, old] : line)
                if (have == name) old = value, replaced = true;
            if (!replaced) line.emplace_back(name, value);
        }
        qlktest::InsertOrderRow(Program().Folder().OrderDb(), line);
    }
    void Reload() { qlk::orders::ReloadOrderList(Form1->RunSession()); }
    void Select(const std::string& orderNo) {
        ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant(orderNo))) << orderNo;
    }
    // Presses 确定 as the caller of `mode` does; printing places the orders query first.
    int Press(int mode = 0, const std::string& orderNo = "") {
        if (mode > 0) {
            EXPECT_TRUE(Form1->ADOQuery1->Locate("订单号", Variant(orderNo))) << orderNo;
        }
        Form1->WaybillCallerMode = mode;
        Form12->SpeedButton5->Click();
        Form1->WaybillCallerMode = 0;
        return Form1->WaybillResult;
    }
    // Runs a batch started by Press to one of its ends.
    void RunBatch() {
        EXPECT_TRUE(qlktest::RunEventsUntil([] { return !Form12->Timer2->Enabled(); }, 60000));
    }

    std::vector<std::string> Messages() { return Program().Dialogs().MessageTexts(); }
    size_t Sent(int providerMode) { return Server().RequestsTo(NumberPath(providerMode)).size(); }
};

}  // namespace enginetest
