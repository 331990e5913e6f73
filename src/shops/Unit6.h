#pragma once
// The authorisation window: connects a shop or a waybill account to one of four interfaces
// through the platform's grant page, the e-waybill activation page and the code box.
#include <array>
#include <string>
#include <vector>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TDataSet;

class TForm6 : public TForm {
public:
    explicit TForm6(TComponent* owner);

    // ---- the window (Unit6.cpp)
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void RadioGroup2Click(TObject* sender);
    void RadioGroup2Enter(TObject* sender);
    void RadioGroup5Click(TObject* sender);
    void RadioGroup1Click(TObject* sender);
    void Edit2Change(TObject* sender);
    void SpeedButton2Click(TObject* sender);
    void SpeedButton13Click(TObject* sender);
    void SpeedButton11Click(TObject* sender);
    void SpeedButton16Click(TObject* sender);
    void SpeedButton5Click(TObject* sender);
    void SpeedButton9Click(TObject* sender);
    void Button1Click(TObject* sender);
    void Label58Click(TObject* sender);
    void Label57Click(TObject* sender);
    void Panel2MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Panel2MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Panel2MouseMove(TObject* sender, TShiftState shift, int x, int y);

    // ---- grant and activation pages (Unit6Grant.cpp)
    void SpeedButton7Click(TObject* sender);
    void SpeedButton8Click(TObject* sender);

    // ---- confirm step (Unit6Confirm.cpp)
    void SpeedButton4Click(TObject* sender);

    // ---- account activation: finishers and the Taobao/Cainiao completion (Unit6Finishers.cpp)
    void Button2Click(TObject* sender);  // Pinduoduo shop
    void Button3Click(TObject* sender);  // Taobao/Tmall shop
    void Button4Click(TObject* sender);  // Cainiao account of a seller without a Taobao shop
    void Button6Click(TObject* sender);  // Pinduoduo offline e-waybill account
    // Moves the templates of the couriers in CourierCodeList to the front of the tabs and gives
    // their thermal templates `marker`, the interface's numbo ("" Taobao, "OT" Cainiao).
    void EnableTemplatesByCodeList(const std::string& marker);
    // True when the account row holds a sender: the code box is cleared and the step panel shown.
    // Otherwise the window is rearranged for completing the sender and says why.
    bool SenderComplete();
    // Reopens the shop table and list and makes the authorised shop and its account current.
    void RefreshAfterActivation();

    // ---- sender panel and courier choices (Unit6Sender.cpp)
    void BuildSenderPanel();
    void ComboBox1Enter(TObject* sender);
    void ComboBox1DropDown(TObject* sender);
    void ComboBox1CloseUp(TObject* sender);
    void ComboBox1Change(TObject* sender);
    void ComboBox2DropDown(TObject* sender);
    void ComboBox2CloseUp(TObject* sender);
    void ComboBox2Change(TObject* sender);
    void ComboBox3DropDown(TObject* sender);
    void ProvinceLabelClick(const std::string& province, bool municipality);  // a label of the province picker
    void SpeedButton25Click(TObject* sender);
    void Edit9Enter(TObject* sender);
    void RadioGroup3Click(TObject* sender);
    // Hides the branch and customer-code boxes and the step panel, leaving the sender's boxes.
    void HideBranchBoxes();
    // After a province label: empties city and district when the province changed; hides the picker.
    void city();
    // Loads the districts of the city box and selects the first; hides the picker.
    void area();

    // ---- courier account application (Unit6Apply.cpp)
    void RadioGroup4Click(TObject* sender);
    void SpeedButton1Click(TObject* sender);  // 在线申请

    // Caption bar.
    TPanel* Panel2;
    TLabel* Label1;              // 应用授权 (shadow)
    TLabel* Label2;              // 应用授权
    TSpeedButton* SpeedButton5;  // close
    TSpeedButton* SpeedButton9;  // help
    TRadioGroup* RadioGroup2;    // interface choice
    TRadioGroup* RadioGroup1;    // 自带浏览器 / 默认浏览器

    TPanel* Panel5;  // main panel
    TLabel* Label63;
    TPanel* Panel7;  // courier choices, sender panel and step panel

    // Courier choices and sender panel.
    TRadioGroup* RadioGroup3 = nullptr;  // 选择快递（授权开通电子面单）
    TRadioGroup* RadioGroup4 = nullptr;  // 免审直接使用电子面单
    TPanel* Panel9 = nullptr;
    TLabel* Label64 = nullptr;
    TComboBox* ComboBox1 = nullptr;  // province
    TComboBox* ComboBox2 = nullptr;  // city
    TComboBox* ComboBox3 = nullptr;  // district
    TEdit* Edit10 = nullptr;         // town
    TEdit* Edit3 = nullptr;          // detailed address
    TEdit* Edit4 = nullptr;          // sender
    TEdit* Edit5 = nullptr;          // mobile
    TEdit* Edit6 = nullptr;          // fixed line
    TEdit* Edit9 = nullptr;          // courier branch
    TLabel* Label52 = nullptr;       // direct-courier boxes
    TLabel* Label53 = nullptr;
    TLabel* Label55 = nullptr;
    TEdit* Edit7 = nullptr;
    TEdit* Edit8 = nullptr;
    TLabel* Label54 = nullptr;  // 快递网点：
    TLabel* Label56 = nullptr;  // the branch box's hint
    TPanel* Panel10 = nullptr;
    TSpeedButton* SpeedButton1 = nullptr;  // 在线申请
    // Province picker.
    TPanel* Panel8 = nullptr;
    TSpeedButton* SpeedButton25 = nullptr;

    // Step panel.
    TPanel* Panel11;
    TPanel* Panel13;  // grant row
    TSpeedButton* SpeedButton7;
    TSpeedButton* SpeedButton13;  // copy the grant address
    TPanel* Panel14;              // activation row
    TSpeedButton* SpeedButton8;   // 在线申请电子面单
    TSpeedButton* SpeedButton11;  // copy the activation address
    TRadioGroup* RadioGroup5;     // 默认浏览器登录授权 / 其它浏览器登录授权
    TPanel* Panel25;
    TEdit* Edit12;  // the Taobao entry address, for copying
    TSpeedButton* SpeedButton16;
    TLabel* Label48;  // instruction

    // Code box.
    TLabel* Label3;
    TLabel* Label4;
    TEdit* Edit2;
    TPanel* Panel3;
    TSpeedButton* SpeedButton2;  // 粘贴
    TPanel* Panel4;
    TSpeedButton* SpeedButton4;  // 确定

    // Help panel.
    TPanel* Panel6;
    TMemo* Memo1;
    TLabel* Label58;
    TLabel* Label57;
    TButton* Button1;

    TEdit* Edit1;  // hidden: carries addresses to the clipboard
    TButton* Button2;
    TButton* Button3;
    TButton* Button4;
    TButton* Button6;

    // ---- state for the whole run
    // The code box as last typed for item 0, for item 1, and for items 2 and 3 together.
    std::array<std::string, 3> SavedCodeText;
    int GrantPageOpened = 0;
    int ActivationPageOpened = 0;
    std::string OtherBrowserPath;
    // Shared by the confirm step and the finishers.
    std::string ReplyText;
    std::vector<std::string> CourierCodeList;
    int ActivationFailed = 0;
    int SubscriptionFound = 0;
    std::string LastTaobaoNick;
    // The province box text when the user last entered it, opened its list or the city list.
    std::string PrevProvinceText;
    // The account code derived by the last 在线申请.
    std::string LocalAccountCode;

private:
    // ---- account activation (Unit6Finishers.cpp)
    struct PddCodeText {
        std::string accessToken;
        std::string refreshToken;
        std::string owner;  // everything after the second "&"
    };
    static PddCodeText SplitPddCode(const std::string& code);
    // The two Pinduoduo applications: the shops' (pair A) and the e-waybills' of other sellers (B).
    enum class PddApp { Shop, Waybill };
    // Tries the code's token on the Pinduoduo router with `method` as application `app`. An
    // accepted token becomes the main window's request token with that application and the
    // reply stays in ReplyText; a refused one is reported and clears the code box.
    bool PddTokenAccepted(const PddCodeText& code, PddApp app, const std::string& method);
    // The courier chosen for opening e-waybills; empty while the choice is hidden or unmade.
    std::string ChosenCourier() const;
    // The code of the courier chosen in RadioGroup3, added to CourierCodeList.
    void AddChosenCourierCode();
    // The sender panel into the account row, which is being edited.
    void CopySenderPanelInto(TDataSet& row);

    std::string& SavedCodeSlot();
    void ShowCodeBox(bool shown);
    // Puts `address` on the clipboard through Edit1 and says so.
    void CopyAddress(const std::string& address);
    // A column of the shop table's current row; empty when the table is not open.
    static std::string ShopField(const char* column);
    // The shop row is an offline account that already holds a Cainiao access code.
    static bool ShopHoldsCainiaoCode();
    // The maker's host root (an address ending in "/").
    static std::string MakerRoot();
};

extern TForm6* Form6;
