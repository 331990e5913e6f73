// The courier account application of the authorisation window: 在线申请 saves the courier
// branch, checks the sender, looks up the postcode, applies to the express-data service for the
// couriers it serves, hands the sender to the main window and derives the local account code.
#include <optional>

#include "core/MakerServer.h"
#include "core/Unit1.h"
#include "platform/data/SqlFragment.h"
#include "platform/os/System.h"
#include "platform/text/Gbk.h"
#include "platform/text/Md5.h"
#include "platform/text/SysUtils.h"
#include "shops/Unit2.h"
#include "shops/Unit6.h"
#include "shops/domain/ShopTable.h"

namespace {

// The express-data service's code of the couriers it takes applications for; empty for others.
std::string ShipperCode(const std::string& courier) {
    static const std::pair<const char*, const char*> kCodes[] = {
        {"圆通", "YTO"}, {"极兔(百世)", "HTKY"}, {"优速", "UC"}, {"韵达", "YD"}};
    for (const auto& [name, code] : kCodes)
        if (courier == name) return code;
    return {};
}

std::string ChosenItem(TRadioGroup& group) {
    const int item = group.ItemIndex();
    return item >= 0 ? group.Items()->Strings(item) : std::string();
}

std::optional<std::string> Postcode(const std::string& province, const std::string& city, const std::string* district) {
    return qlk::shops::RegionPostcode(*Form1->ADOConnection2, province, city, district);
}

}  // namespace

void TForm6::RadioGroup4Click(TObject*) {
    RadioGroup3->SetItemIndex(-1);
    Label64->Hide();
    HideBranchBoxes();
    Panel10->Show();
    if (Visible()) RadioGroup4->SetFocus();
}

void TForm6::SpeedButton1Click(TObject*) {
    const std::string courier = ChosenItem(*RadioGroup3);
    const std::string noReviewCourier = ChosenItem(*RadioGroup4);
    if (courier.empty() && noReviewCourier.empty()) {
        ShowMessage("请选择要使用的快递！");
        return;
    }
    const std::string branch = Edit9->Text();
    if (Edit9->Visible()) {
        if (branch.empty() || branch == "网点编号") {
            ShowMessage("快递网点必须录入！");
            return;
        }
        Form1->ADOConnection2->Execute("update report set typtext3=? where (\"group\"='热敏' and gname=?)",
                                       {Variant(branch), Variant(courier)});
        Form2->ReloadTemplates();
    }

    const std::string province = ComboBox1->Text(), cityName = ComboBox2->Text(), district = ComboBox3->Text();
    const std::string address = Edit3->Text(), sender = Edit4->Text(), mobile = Edit5->Text(), phone = Edit6->Text();
    const char* refusal = nullptr;
    if (province.empty())
        refusal = "省份必须录入！";
    else if (cityName.empty())
        refusal = "城市必须录入！";
    else if (address.empty())
        refusal = "具体地址必须录入！";
    else if (sender.empty())
        refusal = "寄件人必须录入！";
    else if (mobile.empty() && phone.empty())
        refusal = "手机和固话必须至少录入一个！";
    else if (!mobile.empty() && (mobile[0] != '1' || qlk::text::ByteLength(mobile) != 11))
        refusal = "请输入正确的手机号码！";
    else if (!phone.empty() && phone[0] != '0')
        refusal = "固定电话请加区号！";
    if (refusal) {
        ShowMessage(refusal);
        return;
    }

    std::optional<std::string> postcode = Postcode(province, cityName, &district);
    if (!postcode) postcode = Postcode(province, cityName, nullptr);
    if (!postcode) {
        ShowMessage("地址录入有误！");
        return;
    }
    Form1->Edit5->SetText(*postcode);

    const std::string shipper = ShipperCode(courier);
    if (!shipper.empty()) {
        if (mobile.empty()) {
            ShowMessage("手机号用于接收开通短信和重要信息必须录入！");
            Edit5->SetFocus();
            return;
        }
        // The service takes the application in its single-quoted form, a blank after the mobile's
        // colon; a quote inside a value is dropped so it cannot end the value early.
        auto quoted = [](const std::string& value) {
            std::string text = "'";
            for (char c : value)
                if (c != '\'' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) text += c;
            return text + "'";
        };
        std::string data = "{";
        auto field = [&data, &quoted](const char* key, const std::string& value, const char* colon = ":") {
            if (data.size() > 1) data += ",";
            data += std::string("'") + key + "'" + colon + quoted(value);
        };
        field("ShipperCode", shipper);
        field("Company", "快递鸟");
        field("Name", sender);
        field("Mobile", mobile, ": ");
        field("ProvinceName", province);
        field("CityName", cityName);
        field("ExpAreaName", district);
        field("Address", address);
        if (shipper != "YD") field("StationCode", branch);
        field("StationName", branch);
        data += "}";
        const std::string reply = StringReplace(Form1->waybgetk(data, "1107"), " ", "");
        // "err" follows a network failure the transport has already reported.
        if (reply.find("\"Success\":true") != std::string::npos)
            ShowMessage("已成功提交，请等待审核结果！");
        else if (reply != "err")
            ShowMessage(reply);
    } else {
        Sleep(500);
    }

    Form1->Edit3->SetText(address);
    Form1->Edit26->SetText(province);
    Form1->Edit27->SetText(cityName);
    Form1->Edit28->SetText(district);
    Form1->Edit29->SetText(Edit10->Text());
    const std::string courierName = noReviewCourier.empty() ? courier : noReviewCourier;
    LocalAccountCode = Md5HexUpper(qlk::gbk::FromUtf8(courierName + Form1->Edit3->Text() + sender + mobile + phone));
    Edit2->SetText(LocalAccountCode);
    Form1->Edit1->SetText(sender);
    Form1->Edit10->SetText(mobile);
    Form1->Edit4->SetText(phone);
}
