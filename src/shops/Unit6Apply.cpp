// The courier account application of the authorisation window: 在线申请 saves the courier
// branch, checks the sender, looks up the postcode, applies to the express-data service for the
// couriers it serves, hands the sender to the main window and derives the local account code.
#include <optional>

#include "core/MakerServer.h"
#include "core/Unit1.h"
#include "platform/os/System.h"
#include "platform/text/SysUtils.h"
#include "shops/Unit2.h"
#include "shops/Unit6.h"
#include "shops/domain/CourierApplication.h"

namespace {

std::string ChosenItem(TRadioGroup& group) {
    const int item = group.ItemIndex();
    return item >= 0 ? group.Items()->Strings(item) : std::string();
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
        qlk::shops::SetCourierBranch(*Form1->ADOConnection2, courier, branch);
        Form2->ReloadTemplates();
    }

    const qlk::shops::ApplicationSender sender{ComboBox1->Text(), ComboBox2->Text(), ComboBox3->Text(), Edit3->Text(),
                                               Edit4->Text(),     Edit5->Text(),     Edit6->Text()};
    if (const char* refusal = qlk::shops::SenderRefusal(sender)) {
        ShowMessage(refusal);
        return;
    }
    const std::optional<std::string> postcode = qlk::shops::SenderPostcode(*Form1->ADOConnection2, sender);
    if (!postcode) {
        ShowMessage("地址录入有误！");
        return;
    }
    Form1->Edit5->SetText(*postcode);

    const std::string shipper = qlk::shops::ShipperCode(courier);
    if (!shipper.empty()) {
        if (sender.mobile.empty()) {
            ShowMessage("手机号用于接收开通短信和重要信息必须录入！");
            Edit5->SetFocus();
            return;
        }
        const std::string reply = StringReplace(
            Form1->waybgetk(qlk::shops::CourierApplicationData(shipper, sender, branch), "1107"), " ", "");
        // "err" follows a network failure the transport has already reported.
        if (reply.find("\"Success\":true") != std::string::npos)
            ShowMessage("已成功提交，请等待审核结果！");
        else if (reply != "err")
            ShowMessage(reply);
    } else {
        Sleep(500);
    }

    Form1->Edit3->SetText(sender.address);
    Form1->Edit26->SetText(sender.province);
    Form1->Edit27->SetText(sender.city);
    Form1->Edit28->SetText(sender.district);
    Form1->Edit29->SetText(Edit10->Text());
    LocalAccountCode = qlk::shops::LocalAccountCode(noReviewCourier.empty() ? courier : noReviewCourier, sender);
    Edit2->SetText(LocalAccountCode);
    Form1->Edit1->SetText(sender.name);
    Form1->Edit10->SetText(sender.mobile);
    Form1->Edit4->SetText(sender.phone);
}
