#include "shops/Unit31.h"

#include <exception>
#include <initializer_list>

#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "platform/os/Log.h"
#include "shops/Unit6.h"
#include "shops/domain/ShopTable.h"

TForm31* Form31 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

const char* const kAccountHelp =
    "\r\n添加店铺后选择要开通的店铺可点开通电子面单按钮申请。如果已申请或已开通"
    "\r\n\r\n电子面单则勾选已开通电子面单。否则，取消勾选。最后一列需选择已申请或开通"
    "\r\n\r\n电子面单的店铺账号。如果本店铺已开通直接勾选。否则填选其它已申请的账号。"
    "\r\n\r\n多个店铺可共用一个店铺的电子面单。如果已申请尚未开通，勾选后联系快递网点"
    "\r\n\r\n开通。";

enum GridColumn { kKind, kAccount, kShopName, kHasWaybillAccount, kLinkedAccount };

struct ColumnDesign {
    const char* field;
    const char* title;
    int width;
    bool readOnly;
};

const ColumnDesign kColumns[] = {
    {"lb", "类别", 70, true},
    {"用户名", "店铺账号", 150, true},
    {"shop", "店铺名称", 150, false},
    {"cp", "已申请开通电子面单", 130, false},
    {"shopid", "关联已开通电子面单的店铺", 170, false},
};

TDataSet& ShopRow() { return *Form1->ADOTable1; }

std::string Field(const char* column) { return ShopRow().FieldByName(column)->AsString(); }

// The row is the local shop, or a shop without an e-waybill service of its own yet.
bool NoWaybillServiceOfItsOwn() {
    const std::string type = Field("type");
    return ShopRow().FieldByName("ver")->AsInteger() == 1 || ((type == "TB" || type == "TM") && Field("sesst").empty());
}

int ShopsOfType(const std::string& type) { return qlk::shops::ShopsOfType(*Form1->ADOConnection2, type); }

bool AnyTaobaoShop() { return ShopsOfType("TB") > 0; }

// The authorisation window's sender boxes take the row's sender while they are still empty.
void OfferRowSender() {
    TForm6& f = *Form6;
    if (!f.Edit3->Text().empty()) return;
    f.Edit4->SetText(Field("姓名"));
    f.Edit3->SetText(Field("address"));
    f.Edit6->SetText(Field("固话"));
    f.Edit5->SetText(Field("手机"));
    f.ComboBox1->SetText(Field("prov"));
    f.ComboBox2->SetText(Field("city"));
    f.ComboBox3->SetText(Field("area"));
    f.Edit10->SetText(Field("town"));
}

void PostPendingEdit() {
    if (ShopRow().Active()) ShopRow().CheckBrowseMode();
}

void Reopen(TDataSet& rows) {
    const int recNo = rows.RecNo();
    rows.Close();
    rows.Open();
    if (recNo > 0 && recNo <= rows.RecordCount()) rows.SetRecNo(recNo);
}

// Writes the account marking of the current row and shows it in the shop list too.
void MarkAccount(const std::string& password, const std::string& shopId, bool clearMark) {
    TDataSet& row = ShopRow();
    row.Edit();
    row.FieldByName("密码")->SetAsString(password);
    if (clearMark) row.FieldByName("cp")->SetAsBoolean(false);
    row.FieldByName("shopid")->SetAsString(shopId);
    row.Post();
    Form1->RefreshShopList();
}

}  // namespace

TForm31::TForm31(TComponent* owner)
    : TForm(owner), query_(std::make_unique<TADOQuery>()), source_(std::make_unique<TDataSource>()) {
    SetName("Form31");
    SetCaption("店铺管理");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    SetColor(clWhite);
    qlk::core::SetDesignSize(this, 714, 482);
    ADOQuery1 = query_.get();
    ADOQuery1->SetConnection(Form1->ADOConnection2);
    DataSource1 = source_.get();
    DataSource1->SetDataSet(Form1->ADOTable1);

    Image10 = Place<TImage>(this, this, "Image10", 0, 0, 714, 34);
    qlk::core::PaintTitleBar(Image10);
    Label1 = PlaceCaptioned<TLabel>(this, this, "Label1", "店铺管理", 14, 9, 100, 18);
    SpeedButton3 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton3", "×", 680, 3, 30, 28);
    SpeedButton3->SetFlat(true);

    struct Button {
        TSpeedButton*& button;
        const char* name;
        const char* caption;
        int left, width;
    };
    const Button buttons[] = {{SpeedButton1, "SpeedButton1", "添加店铺", 20, 90},
                              {SpeedButton7, "SpeedButton7", "开通电子面单", 118, 110},
                              {SpeedButton5, "SpeedButton5", "重新授权", 236, 90},
                              {SpeedButton2, "SpeedButton2", "删除", 334, 70},
                              {SpeedButton9, "SpeedButton9", "帮助", 624, 70}};
    for (const Button& b : buttons)
        b.button = PlaceCaptioned<TSpeedButton>(this, this, b.name, b.caption, b.left, 44, b.width, 30);

    DBGridEh1 = Place<TDBGridEh>(this, this, "DBGridEh1", 20, 84, 674, 330);
    DBGridEh1->SetDataSource(DataSource1);
    for (const ColumnDesign& design : kColumns) {
        TColumnEh* column = DBGridEh1->Columns()->Add();
        column->SetFieldName(design.field);
        column->Title()->SetCaption(design.title);
        column->SetWidth(s(design.width));
        column->SetReadOnly(design.readOnly);
    }
    DBGridEh1->Columns()->Items(kHasWaybillAccount)->SetCheckboxes(true);

    Image2 = Place<TImage>(this, this, "Image2", 297, 426, 120, 40);
    TCanvas* canvas = Image2->Canvas();
    canvas->Brush()->Color = qlk::core::kTitleBarColor;
    canvas->FillRect(Rect(0, 0, Image2->Width(), Image2->Height()));
    canvas->Font()->SetSize(11);
    canvas->TextOut((Image2->Width() - canvas->TextWidth("确定")) / 2,
                    (Image2->Height() - canvas->TextHeight("确定")) / 2, "确定");
    Image2->SetCursor(crHandPoint);

    Panel1 = PlaceHidden<TPanel>(this, this, "Panel1", 177, 150, 360, 130);
    PlaceCaptioned<TLabel>(this, Panel1, "Label2", "店铺类别：", 20, 40, 80, 18);
    ComboBox1 = Place<TComboBox>(this, Panel1, "ComboBox1", 100, 36, 150, 24);
    ComboBox1->Items()->Assign(std::vector<std::string>{"淘宝", "天猫", "拼多多", "阿里巴巴", "京东", "微店", "唯品会",
                                                        "有赞", "蘑菇街", "楚楚街"});
    ComboBox1->SetText("淘宝");
    Label3 = PlaceHidden<TLabel>(this, Panel1, "Label3", 20, 76, 80, 18);
    Label3->SetCaption("店铺名称：");
    Edit1 = PlaceHidden<TEdit>(this, Panel1, "Edit1", 100, 72, 150, 24);
    SpeedButton4 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton4", "确定", 262, 34, 80, 28);
    SpeedButton25 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton25", "×", 330, 2, 28, 24);
    SpeedButton25->SetFlat(true);

    Panel6 = PlaceHidden<TPanel>(this, this, "Panel6", 107, 100, 500, 300);
    Memo1 = Place<TMemo>(this, Panel6, "Memo1", 10, 30, 480, 220);
    Memo1->SetReadOnly(true);
    Memo1->SetText(kAccountHelp);
    Button1 = Place<TButton>(this, Panel6, "Button1", 210, 260, 80, 28);
    Button1->SetCaption("关闭");
    SpeedButton6 = PlaceCaptioned<TSpeedButton>(this, Panel6, "SpeedButton6", "×", 470, 2, 28, 24);
    SpeedButton6->SetFlat(true);

    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    SpeedButton25->OnClick = [this](TObject* s) { SpeedButton25Click(s); };
    SpeedButton7->OnClick = [this](TObject* s) { SpeedButton7Click(s); };
    SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    SpeedButton9->OnClick = [this](TObject* s) { SpeedButton9Click(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    SpeedButton6->OnClick = [this](TObject* s) { SpeedButton6Click(s); };
    Image2->OnClick = [this](TObject* s) { Image2Click(s); };
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    DBGridEh1->OnCellClick = [this](TColumnEh* c) { DBGridEh1CellClick(c); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    Image10->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Image10MouseDown(s, b, sh, x, y);
    };
}

TForm31::~TForm31() = default;

void TForm31::SpeedButton1Click(TObject*) { Panel1->Show(); }

void TForm31::SpeedButton25Click(TObject*) { Panel1->Hide(); }

void TForm31::SpeedButton9Click(TObject*) {
    Panel6->Show();
    Panel6->BringToFront();
}

void TForm31::Button1Click(TObject*) { Panel6->Hide(); }

void TForm31::SpeedButton6Click(TObject*) { Panel6->Hide(); }

void TForm31::Image10MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    qlk::core::DragByTitleBar(*this, button);
}

void TForm31::SpeedButton4Click(TObject*) {
    // Only the marketplaces the program downloads from can be authorised; a typed kind is no
    // different from a listed one the program does not serve.
    const std::string kind = ComboBox1->Text();
    const bool taobao = kind == "淘宝" || kind == "天猫";
    if (!taobao && kind != "拼多多") {
        ShowMessage("暂未提供，可从商家后台批量导出后再订单导入！");
        return;
    }
    TForm6& f = *Form6;
    f.Panel11->SetBounds(s(1), s(100), f.Panel11->Width(), f.Panel11->Height());
    f.RadioGroup3->Hide();
    f.RadioGroup4->Hide();
    f.RadioGroup2->SetItemIndex(taobao ? 0 : 2);
    if (ShopsOfType(taobao ? "TB" : "PIN_DUO_DUO") == 0) {
        // The first shop of its kind opens its e-waybill service on the way.
        f.RadioGroup3->Show();
        f.RadioGroup4->Show();
    }
    for (TControl* c : std::initializer_list<TControl*>{f.RadioGroup2, f.Label63, f.Panel14}) c->Hide();
    f.Panel13->Show();
    Panel1->Hide();
    f.ShowModal();
}

void TForm31::SpeedButton7Click(TObject*) {
    TDataSet& row = ShopRow();
    if (!row.Active() || row.IsEmpty()) return;
    const std::string name = Field("用户名");
    const std::string lb = Field("lb");
    if (row.FieldByName("ver")->AsInteger() == 1 && name == "admin" && row.RecordCount() == 1) {
        ShowMessage("请添加一个线上店铺后再申请！");
        return;
    }
    if (name == "admin" && row.RecordCount() > 1) {
        ShowMessage("请使用线上店铺电子面单！");
        return;
    }
    TForm6& f = *Form6;
    f.Label63->Hide();
    f.Panel13->Hide();
    f.Panel14->Show();
    if (lb == "淘宝" || lb == "天猫") {
        f.RadioGroup2->SetItemIndex(0);
    } else if (lb == "拼多多") {
        f.RadioGroup2->SetItemIndex(2);
    } else if (lb == "线下") {
        f.RadioGroup2->SetItemIndex(3);
        f.Panel13->Show();
        f.Panel14->Hide();
    }
    if (NoWaybillServiceOfItsOwn()) f.SpeedButton9->Hide();
    f.RadioGroup3->Show();
    f.RadioGroup4->Show();
    Form1->TabControl1Change(nullptr);
    f.Panel5->Show();
    OfferRowSender();
    // Opened from the main window, the choice of interface is offered as well.
    f.RadioGroup2->SetVisible(!Visible());
    f.Label63->SetVisible(!Visible());
    f.ShowModal();
}

void TForm31::SpeedButton5Click(TObject*) {
    TDataSet& row = ShopRow();
    if (!row.Active() || row.IsEmpty()) return;
    const std::string name = Field("用户名");
    const std::string lb = Field("lb");
    if (row.FieldByName("ver")->AsInteger() == 1 && name == "admin") {
        ShowMessage("请添加一个线上店铺后再申请！");
        return;
    }
    if (name == "admin" && row.RecordCount() > 1) {
        ShowMessage("请使用线上店铺电子面单！开通线上店铺电子面单后关联这个店铺。");
        if (!Visible()) Show();
        return;
    }
    if (lb == "线下") {
        TForm6& f = *Form6;
        f.RadioGroup2->SetItemIndex(1);
        f.RadioGroup2->Show();
        if (NoWaybillServiceOfItsOwn()) f.SpeedButton9->Hide();
        f.RadioGroup3->Show();
        f.RadioGroup4->Show();
        f.Label63->Hide();
        f.Panel13->Show();
        f.Panel14->Hide();
        Form1->TabControl1Change(nullptr);
        f.Panel5->Show();
        OfferRowSender();
        f.RadioGroup2->Hide();
        const bool mainAccount = Field("密码") == "1";
        f.RadioGroup3->SetVisible(mainAccount);
        f.RadioGroup4->SetVisible(mainAccount);
        f.ShowModal();
        return;
    }
    const char* const kinds[] = {"淘宝", "天猫", "拼多多", "阿里", "京东", "微店"};
    for (int i = 0; i < 6; ++i)
        if (lb == kinds[i]) ComboBox1->SetItemIndex(i);
    SpeedButton4->Click();
}

void TForm31::SpeedButton2Click(TObject*) {
    if (!Form1->odedit()) return;
    TDataSet& row = ShopRow();
    if (!row.Active() || row.IsEmpty()) return;
    const std::string type = Field("type");
    const char* refusal = nullptr;
    if (type == "OTHERS")
        refusal = "线下店铺无法删除！";
    else if (ShopsOfType(type) < 2)
        refusal = "有多个同类线上店铺时才可删除！";
    else if (Field("lb") == "线下")
        refusal = "线下店铺无法删除！";
    if (refusal) {
        Application->MessageBox(refusal, "提示信息", MB_OK);
        return;
    }
    if (Application->MessageBox("确定要删除该店铺吗？", "提示信息", MB_YESNO) != IDYES) return;
    row.Delete();
    Form1->DBLookupComboBox1->SetKeyValue(Field("用户名"));
    Form1->RefreshShopList();
    Form1->DBLookupComboBox1CloseUp(Form1->DBLookupComboBox1);
}

void TForm31::DBGridEh1CellClick(TColumnEh* column) {
    const int index = column ? column->Index() : -1;
    if (index == kLinkedAccount) {
        TStringList& accounts = *column->PickList();
        accounts.Clear();
        ADOQuery1->Close();
        ADOQuery1->SQL()->SetText("select 用户名 from tuser where 密码='1'");
        ADOQuery1->Open();
        for (ADOQuery1->First(); !ADOQuery1->Eof(); ADOQuery1->Next())
            accounts.Add(ADOQuery1->FieldByName("用户名")->AsString());
        return;
    }
    TDataSet& row = ShopRow();
    if (index != kHasWaybillAccount || !row.Active() || row.IsEmpty()) return;
    // The grid flips the check box after this handler: the row is read as it was before the click.
    try {
        if (row.FieldByName("cp")->AsBoolean()) {
            MarkAccount("0", "", false);
            return;
        }
        if (Field("用户名") == "admin" && (AnyTaobaoShop() || row.FieldByName("ver")->AsInteger() == 1)) {
            MarkAccount("0", "", true);
            DBGridEh1->KeepCellValue();
            ShowMessage("请添加或选择一个线上店铺电子面单！");
            return;
        }
        MarkAccount("1", Field("用户名"), false);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("shop management: account marking not saved", e);
        DBGridEh1->KeepCellValue();
        try {
            if (row.State() != dsBrowse) row.Cancel();
            Reopen(row);
        } catch (const std::exception& again) {
            qlk::os::LogSwallowed("shop management: shop table not reread", again);
        }
        Application->MessageBox("店铺设置未能保存，请稍后再试！", "提示信息", MB_OK);
    }
}

void TForm31::Image2Click(TObject*) {
    PostPendingEdit();
    // A row that names no account is neither marked nor an account of its own. An empty text is
    // a row whose account was cleared in this window, already unmarked there; a shop whose
    // platform never gave it one keeps its null.
    TForm1& main = *Form1;
    qlk::shops::UnmarkRowsWithoutAccount(*main.ADOConnection2);
    main.ADOTable1->Close();
    main.ADOTable1->Open();
    main.ADOQuerya->Close();
    main.ADOQuerya->Open();
    main.ADOQuerya->Locate("用户名", Variant(main.DBLookupComboboxEh1->Text()), main.LocateOpts);
    main.SelectShopAccount(TForm1::OfflineTabs::CainiaoOrCourier);
    Close();
}

void TForm31::SpeedButton3Click(TObject* sender) { Image2Click(sender); }

void TForm31::FormCloseQuery(TObject*, bool& canClose) {
    canClose = true;
    PostPendingEdit();
    const std::string shown = Form1->DBLookupComboboxEh1->Text();
    Form1->RefreshShopList();
    Form1->DBLookupComboBox1->SetKeyValue(shown);
    Form1->DBLookupComboboxEh1->SetKeyValue(shown);
}
