// The authorisation window's confirm step: checks the code box, fetches a code completed in the
// default browser, reuses the stored tokens of an authorised shop, and hands the code to the
// finisher of the chosen interface.
#include "core/Unit1.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "shops/Unit6.h"

// Runs a chain of checks on Edit2, stopping with a message at the first that fails, then starts a
// finisher by clicking its button. The finishers return nothing: their outcome comes back through
// ActivationFailed, SubscriptionFound and CourierCodeList. Items 2 and 3 of RadioGroup2 end there,
// as their finishers do their own follow-up. The others go on to the templates, the sender check
// and the refresh, which must come last because it reopens the table whose current row the sender
// check reads.
void TForm6::SpeedButton4Click(TObject*) {
    // The finishers only set this to 1 and SubscriptionFound to 0, so without this reset an
    // earlier attempt's result would decide the current one.
    ActivationFailed = 0;
    SubscriptionFound = 1;
    if (RadioGroup3->Visible() && RadioGroup3->ItemIndex() < 0) {
        ShowMessage("请选择要使用的快递！");
        return;
    }
    const int item = RadioGroup2->ItemIndex();
    if (item == 0) {
        if (RadioGroup5->ItemIndex() == 0) {
            std::string reply;
            try {
                reply = Form1->MakerServerRequest(Form1->Label80, "qlkdesk/mytoken.jsp", "");
            } catch (const std::exception& e) {
                qlk::os::LogSwallowed("authorisation code not fetched", e);
                Application->MessageBox("请检查网络是否已连接？", "提示信息", MB_OK);
                return;
            }
            Edit2->SetText(Trim(reply));
        } else if (Edit2->Text().rfind("http", 0) == 0) {
            ShowMessage("  请先将此网址粘贴到浏览器网址栏中获取授权码！  ");
            Edit2->SetText("");
        } else if (Edit2->Text().empty()) {
            ShowMessage("  请输入授权码！  ");
        }
    }

    if (Edit2->Text().empty()) {
        if (RadioGroup3->Visible()) {
            if (item == 1)
                Edit2->SetText(ShopField("sesst"));
            else if (item == 2 || item == 3)
                Edit2->SetText(ShopField("sess") + "&" + ShopField("resess") + "&" + ShopField("用户名"));
            else
                Edit2->SetText(ShopField("sess") + "&" + ShopField("resess"));
        }
        const std::string rebuilt = Edit2->Text();
        // Blank stored fields leave just the separators: nothing for item 1, "&" for item 0 and
        // "&&" for items 2 and 3.
        if (rebuilt.empty() || rebuilt == "&" || rebuilt == "&&") {
            Edit2->SetText("");
            if (RadioGroup5->ItemIndex() == 0) ShowMessage("  请先点击上面获取授权按钮！  ");
            return;
        }
    }

    if (Contains(Edit2->Text(), "http")) {
        ShowMessage("这是一个网址不是授权码，请将复制的网址粘贴到一个非IE的浏览器中！");
        Edit2->SetText("");
        return;
    }

    if (item == 2 || item == 3) {
        // A leading '&' means the access token is blank, as in "&r&owner" rebuilt from a row
        // without "sess".
        if (Edit2->Text().empty() || Edit2->Text().front() == '&') {
            Edit2->SetText("");
            ShowMessage("  请先点击上面获取拼多多授权码按钮！  ");
            return;
        }
        (item == 2 ? Button2 : Button6)->Click();
        return;
    }

    (item == 0 ? Button3 : Button4)->Click();
    if (ActivationFailed == 1) return;
    EnableTemplatesByCodeList(item == 0 ? "" : "OT");
    if (SenderComplete()) {
        if (SubscriptionFound != 0 || Panel14->Visible() || Form1->ADOTable1->RecordCount() >= 3) {
            ShowMessage("授权成功！");
            Close();
        } else if (Application->MessageBox("授权成功，此店铺还没有开通电子面单，是否申请开通？", "提示", MB_YESNO) ==
                   IDYES) {
            RadioGroup3->Show();
            RadioGroup4->Show();
            Panel13->Hide();
            Panel14->Show();
        } else {
            Close();
        }
    }
    // A modal window closes only once this handler returns, so the refresh runs in every case.
    RefreshAfterActivation();
}
