/*
 * Builds the user list on an in-memory copy of the userid table, and runs the login from inside
 * its own creation handler. Rows pass from the query through the driver into the copy and on to
 * the grid; edits gather in the copy until SpeedButton4Click applies them in one transaction,
 * while a new password also goes straight to the database. Rights checks look at loginRow_, which
 * stays empty and refuses everything until LoadLoginRights has run for the name in the login
 * dialog. Form1 and Form15 must exist before this window is created, since its constructor and
 * FormCreate use them.
 */
#include "core/Unit16.h"

#include "core/Databases.h"
#include "core/FormBuild.h"
#include "core/MakerServer.h"
#include "core/Startup.h"
#include "core/Unit1.h"
#include "core/Unit15.h"
#include "core/Unit22.h"
#include "core/Users.h"
#include "core/WindowLinks.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "platform/text/PasswordHash.h"

TForm16* Form16 = nullptr;

using qlk::core::Make;
using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

// The rights columns that AppendUser switches on for a new row. Each name is passed to
// FieldByName, so it must also stand in the select list of the constructor.
const char* const kRights[] = {"odedit", "mbedit", "sysedit", "useredit", "exledit"};

// One grid column: the dataset field it shows, its heading and its width in design units, which
// the constructor scales with s().
struct GridColumn {
    const char* field;
    const char* title;
    int width;
};
const GridColumn kColumns[] = {{"user", "用户名", 152},     {"odedit", "订单处理", 63},   {"mbedit", "模板修改", 63},
                               {"sysedit", "基础设置", 62}, {"useredit", "权限设置", 62}, {"exledit", "线下订单", 61}};

// Read from the box at each call and not kept at login, so a changed text in that box changes
// whose row the rights and the self-deletion check refer to.
std::string LoginName() { return Form15->ComboBox1->Text(); }

// The nick names of a read.jsp reply, in order: each value of the key "nick".
std::vector<std::string> NicksOf(const std::string& reply) {
    std::vector<std::string> nicks;
    // The key includes the opening quote of the value and has no space after the colon, so only
    // replies written in exactly that compact form match. For {"nick":"a"},{"nick":"b"} the result
    // is a, b.
    const std::string key = "\"nick\":\"";
    for (std::size_t at = reply.find(key); at != std::string::npos; at = reply.find(key, at)) {
        const std::size_t start = at + key.size();
        const std::size_t end = reply.find('"', start);
        // A reply cut off inside a value has no closing quote; the partial name is dropped and the
        // names found so far are kept.
        if (end == std::string::npos) break;
        nicks.push_back(reply.substr(start, end - start));
        // The search goes on from the start of the value, which lies behind the key just found, so
        // each round moves forward and the loop ends.
        at = start;
    }
    return nicks;
}

}  // namespace

// The unique_ptr members own the data objects; the public pointers set below are plain aliases.
// Members are destroyed in reverse order of declaration, so the data source goes before the copy,
// the copy before its driver, and the driver before the query.
TForm16::TForm16(TComponent* owner)
    : TForm(owner),
      query_(std::make_unique<TADOQuery>()),
      driver_(std::make_unique<TDataSetDriverEh>()),
      users_(std::make_unique<TMemTableEh>()),
      source_(std::make_unique<TDataSource>()),
      http_(std::make_unique<TIdHTTP>()) {
    SetName("Form16");
    SetCaption("权限设置");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    SetColor(clWhite);
    qlk::core::SetDesignSize(this, 715, 482);
    ADOQuery1 = query_.get();
    ADOQuery1->SetConnection(Form1->ADOConnection2);
    // The column index is an SQL keyword and therefore quoted. It holds the display order, which
    // SpeedButton4Click renumbers on saving.
    ADOQuery1->SQL()->SetText(
        "select user,pass,odedit,mbedit,sysedit,useredit,exledit,bz,\"index\",email,sess,resess from userid "
        "order by \"index\"");
    DataSetDriverEh1 = driver_.get();
    DataSetDriverEh1->SetProviderDataSet(ADOQuery1);
    MemTableEh1 = users_.get();
    MemTableEh1->SetDataDriver(DataSetDriverEh1);
    // With cached updates a Post changes only the copy; the database sees the change when
    // ApplyUpdates runs.
    MemTableEh1->SetCachedUpdates(true);
    DataSource1 = source_.get();
    DataSource1->SetDataSet(MemTableEh1);
    IdHTTP1 = http_.get();
    IdHTTP1->Request()->SetContentType("application/x-www-form-urlencoded;charset=gbk");

    Image1 = Place<TImage>(this, this, "Image1", 0, 0, 715, 34);
    qlk::core::PaintTitleBar(Image1);
    Image1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Image1MouseDown(s, b, sh, x, y);
    };
    Image1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Image1MouseUp(s, b, sh, x, y);
    };
    Label2 = PlaceCaptioned<TLabel>(this, this, "Label2", "权限设置", 14, 9, 100, 18);
    SpeedButton11 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton11", "×", 680, 3, 30, 28);
    SpeedButton11->SetFlat(true);

    DBGridEh2 = Place<TDBGridEh>(this, this, "DBGridEh2", 20, 50, 520, 410);
    DBGridEh2->SetDataSource(DataSource1);
    for (const GridColumn& design : kColumns) {
        TColumnEh* column = DBGridEh2->Columns()->Add();
        column->SetFieldName(design.field);
        column->Title()->SetCaption(design.title);
        column->SetWidth(s(design.width));
        // The user name can be typed in the grid. The rights are read-only there, so a box changes
        // only through DBGridEh2CellClick, which checks the rights of the logged-in user first.
        if (std::string(design.field) != "user") {
            column->SetReadOnly(true);
            column->SetCheckboxes(true);
        }
    }
    DBGridEh2->OnCellClick = [this](TColumnEh* c) { DBGridEh2CellClick(c); };
    // The first field is a reference to the member pointer, so the loop below stores each created
    // button in the member itself.
    struct Button {
        TSpeedButton*& button;
        const char* name;
        const char* caption;
        int top;
    };
    const Button buttons[] = {
        {SpeedButton1, "SpeedButton1", "添加", 60},    {SpeedButton2, "SpeedButton2", "插入", 100},
        {SpeedButton3, "SpeedButton3", "删除", 140},   {SpeedButton6, "SpeedButton6", "密码修改", 180},
        {SpeedButton9, "SpeedButton9", " 帮 助", 220}, {SpeedButton4, "SpeedButton4", "确定", 380},
        {SpeedButton5, "SpeedButton5", "取消", 420}};
    for (const Button& b : buttons)
        b.button = PlaceCaptioned<TSpeedButton>(this, this, b.name, b.caption, 570, b.top, 110, 30);

    Panel3 = PlaceHidden<TPanel>(this, this, "Panel3", 130, 110, 440, 250);
    Label1 = PlaceCaptioned<TLabel>(this, Panel3, "Label1", "原密码：", 20, 22, 190, 16);
    Edit1 = Place<TEdit>(this, Panel3, "Edit1", 210, 18, 200, 24);
    PlaceCaptioned<TLabel>(this, Panel3, "Label3", "新密码：", 20, 60, 190, 16);
    Edit2 = Place<TEdit>(this, Panel3, "Edit2", 210, 56, 200, 24);
    PlaceCaptioned<TLabel>(this, Panel3, "Label4", "确认密码：", 20, 98, 190, 16);
    Edit3 = Place<TEdit>(this, Panel3, "Edit3", 210, 94, 200, 24);
    Label5 = PlaceCaptioned<TLabel>(this, Panel3, "Label5", "电子邮箱（用于找回密码）：", 20, 136, 190, 16);
    Edit4 = Place<TEdit>(this, Panel3, "Edit4", 210, 132, 200, 24);
    for (TEdit* box : {Edit1, Edit2, Edit3}) box->SetPasswordChar('*');
    for (TEdit* box : {Edit2, Edit3}) box->SetMaxLength(50);
    SpeedButton7 = PlaceCaptioned<TSpeedButton>(this, Panel3, "SpeedButton7", "确定", 120, 190, 90, 30);
    SpeedButton8 = PlaceCaptioned<TSpeedButton>(this, Panel3, "SpeedButton8", "取消", 230, 190, 90, 30);

    Panel9 = PlaceHidden<TPanel>(this, this, "Panel9", 152, 88, 400, 200);
    Memo1 = Place<TMemo>(this, Panel9, "Memo1", 10, 10, 380, 140);
    Memo1->SetReadOnly(true);
    Memo1->Lines()->Assign(std::vector<std::string>{"", "    添加用户时，可以使用店铺主账号和子账号，可自设", "",
                                                    "密码，不必与原账号密码相同。设置密码时请留有效的电", "",
                                                    "子邮箱，以便用于找回密码。"});
    Button1 = PlaceCaptioned<TButton>(this, Panel9, "Button1", "关闭", 160, 160, 80, 28);

    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    SpeedButton6->OnClick = [this](TObject* s) { SpeedButton6Click(s); };
    SpeedButton7->OnClick = [this](TObject* s) { SpeedButton7Click(s); };
    SpeedButton8->OnClick = [this](TObject* s) { SpeedButton8Click(s); };
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
    SpeedButton11->OnClick = [this](TObject* s) { SpeedButton11Click(s); };
    SpeedButton9->OnClick = [this](TObject* s) { SpeedButton9Click(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

// The members are released after this body but before the base class destructor. Without the
// explicit call the grid would still exist when its data source and the copy are already gone.
TForm16::~TForm16() {
    // The grid listens to the copy: let it go first.
    DestroyComponents();
}

// Returns only after the login dialog has closed, so whoever creates this window waits for the
// login. The users must be loaded first, because they fill the account list of that dialog.
void TForm16::FormCreate(TObject*) {
    try {
        MemTableEh1->Open();
    } catch (const std::exception& e) {
        // If the table can't be opened and an updater file is present, the updater takes over and
        // no login is shown. Otherwise the error goes on to the caller, unless the program is
        // already ending.
        if (FileExists(qlk::core::UpdaterFile(Form1->AppDir))) {
            qlk::os::LogSwallowed("users table not opened, handed to the updater", e);
            Form1->UpdaterStarted = 1;
            Form1->UpdaterHandOver();
            return;
        }
        if (qlk::core::EndRequested()) return;
        throw;
    }
    for (MemTableEh1->First(); !MemTableEh1->Eof(); MemTableEh1->Next())
        Form15->ComboBox1->Items()->Add(FieldText(*MemTableEh1, "user"));
    Form15->ComboBox1->SetItemIndex(0);
    // The loop above leaves the copy behind its last row; later code reads the current row.
    MemTableEh1->First();
    if (Form22) Form22->LoginReady = 1;  // no splash when tests create the windows
    Form1->SetWindowState(wsMaximized);
    // The hook runs before the end request is tested, so a request made inside the hook also keeps
    // the dialog from opening.
    if (const auto& opening = qlk::core::Links().loginOpening) opening();
    // The modal loop would end at once when the end was already requested.
    if (!qlk::core::EndRequested()) Form15->ShowModal();
}

// Uses a query of its own, so the grid's selection doesn't move and unsaved edits in the copy have
// no effect. The map is cleared first: a name without a row in userid leaves it empty, and every
// right is then refused.
void TForm16::LoadLoginRights() {
    loginRow_.clear();
    TADOQuery row;
    row.SetConnection(Form1->ADOConnection2);
    row.SQL()->SetText("select bz,odedit,mbedit,sysedit,useredit,exledit from userid where user=:user");
    row.Parameters()->ParamByName("user")->SetValue(LoginName());
    row.Open();
    if (row.IsEmpty()) return;
    for (int i = 0; i < row.FieldCount(); ++i)
        loginRow_[row.Fields()->Fields(i)->FieldName()] = row.Fields()->Fields(i)->Value();
}

// A column that LoadLoginRights doesn't select counts as not granted, so a new right must be added
// to its select list too.
bool TForm16::RightGranted(const std::string& right) const {
    auto found = loginRow_.find(right);
    return found != loginRow_.end() && qlk::core::Granted(found->second);
}

// The value 1 in bz marks the main account; a null or a missing row means an ordinary user.
bool TForm16::LoginIsMainAccount() const {
    auto found = loginRow_.find("bz");
    return found != loginRow_.end() && !found->second.IsNull() && found->second.ToInt64() == 1;
}

bool TForm16::MayManageUsers() const { return LoginIsMainAccount() || RightGranted("useredit"); }

// An edit still open in the grid is settled first, before Locate moves to another row. With
// MainAccountMode at 1 the second Locate overrides the first.
void TForm16::ReturnToLoginRow() {
    MemTableEh1->CheckBrowseMode();
    MemTableEh1->Locate("user", Variant(LoginName()));
    if (MainAccountMode == 1) MemTableEh1->Locate("bz", Variant(1));
}

// Works on the row the copy stands on when the window appears, which is why the closing handlers
// go back to the login row. Only a stored default password changes the caption; an empty list or
// another password gives the plain one.
void TForm16::FormShow(TObject*) {
    std::string caption = "原密码：";
    if (MemTableEh1->Active() && !MemTableEh1->IsEmpty()) {
        switch (qlk::core::DefaultOf(FieldText(*MemTableEh1, "pass"))) {
        case qlk::core::DefaultPassword::Initial:
            caption = "原密码：（初始密码" + qlk::core::InitialPassword() + "）";
            break;
        case qlk::core::DefaultPassword::Older:
            caption = "原密码：（初始密码" + qlk::core::OlderInitialPassword() + "）";
            break;
        case qlk::core::DefaultPassword::None: break;
        }
    }
    Label1->SetCaption(caption);
}

// The count is taken before the row is added: with three users the new one gets index 4, even if
// inserted in second place. The saving step later turns the order 1, 4, 2, 3 into 1, 2, 3, 4.
void TForm16::AppendUser(const std::string& name, bool insertHere) {
    const int index = MemTableEh1->RecordCount() + 1;
    insertHere ? MemTableEh1->Insert() : MemTableEh1->Append();
    MemTableEh1->FieldByName("index")->SetValue(index);
    MemTableEh1->FieldByName("user")->SetValue(name);
    for (const char* right : kRights) MemTableEh1->FieldByName(right)->SetValue(true);
    MemTableEh1->Post();
}

// Asks the server for the shop's sub-accounts and adds those not yet listed. Without an open shop
// table or a session value no request is made, and the reply stays empty.
void TForm16::SpeedButton1Click(TObject*) {
    if (!MayManageUsers()) {
        ShowMessage(qlk::core::kRefused);
        return;
    }
    TDataSet& shop = *Form1->ADOTable1;
    const std::string sess = shop.Active() ? FieldText(shop, "sess") : "";
    std::string reply;
    if (!sess.empty()) {
        try {
            reply = qlk::core::MakerServerPost(*IdHTTP1, Form1->Label61->Caption() + "read.jsp",
                                               "user=" + FieldText(shop, "用户名") + "&sess=" + sess);
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("sub-accounts not read, one blank row offered", e);
        }
    }
    bool appended = false;
    for (const std::string& nick : NicksOf(TrimLeft(reply))) {
        MemTableEh1->CheckBrowseMode();
        // Skips names already in the list. As AppendUser posts each row at once, a name that
        // occurs twice in the reply is found here the second time.
        if (MemTableEh1->Locate("user", Variant(nick))) continue;
        AppendUser(nick, false);
        appended = true;
    }
    // Reached with nothing added when the request failed, the reply held no names or all were
    // known; the blank row lets a name be typed by hand.
    if (!appended) AppendUser("", false);
}

void TForm16::SpeedButton2Click(TObject*) {
    if (!MayManageUsers()) {
        ShowMessage(qlk::core::kRefused);
        return;
    }
    MemTableEh1->CheckBrowseMode();
    AppendUser("", true);
}

// Removes the row from the copy only; userid keeps it until the changes are applied. Neither the
// main account nor the user who is logged in can be removed.
void TForm16::SpeedButton3Click(TObject*) {
    if (!MayManageUsers()) {
        ShowMessage(qlk::core::kRefused);
        return;
    }
    MemTableEh1->CheckBrowseMode();
    if (MemTableEh1->IsEmpty()) return;
    if (MemTableEh1->FieldByName("bz")->AsInteger() == 1) {
        ShowMessage("主账号不可删除！");
        return;
    }
    if (FieldText(*MemTableEh1, "user") == LoginName()) {
        ShowMessage("不能删除自己，请用主账号登录后删除！");
        return;
    }
    MemTableEh1->Delete();
}

// Flips one right in the copy. The logged-in user's own checks don't follow until
// SpeedButton4Click saves and reads loginRow_ again.
void TForm16::DBGridEh2CellClick(TColumnEh* column) {
    if (!column || column->FieldName() == "user" || MemTableEh1->IsEmpty()) return;
    if (MemTableEh1->FieldByName("bz")->AsInteger() == 1) {
        ShowMessage("主账号默认拥有全部权限，无法设置！");
        return;
    }
    if (!RightGranted("useredit")) {
        ShowMessage(qlk::core::kRefused);
        return;
    }
    TField* right = MemTableEh1->FieldByName(column->FieldName());
    try {
        MemTableEh1->Edit();
        right->SetValue(!qlk::core::Granted(right->Value()));
        MemTableEh1->Post();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("right not switched", e);
        // Takes the row out of edit mode after a failure and restores its former value.
        MemTableEh1->Cancel();
    }
}

void TForm16::SpeedButton6Click(TObject*) {
    MemTableEh1->CheckBrowseMode();
    if (MemTableEh1->IsEmpty()) return;
    const bool mainAccount = MemTableEh1->FieldByName("bz")->AsInteger() == 1;
    // More than appearance: OldPasswordAsked reads the visibility of Edit1, so this line also
    // decides whether SpeedButton7Click checks the old password.
    for (TControl* control : std::initializer_list<TControl*>{Label1, Edit1, Label5, Edit4})
        control->SetVisible(mainAccount);
    Edit1->SetText("");
    Edit4->SetText(mainAccount ? FieldText(*MemTableEh1, "email") : "");
    Edit2->SetText("");
    Edit3->SetText("");
    Panel3->Show();
}

// Checks the e-mail, the old password and the confirmation in that order. Each failed check
// returns with the panel still open, so the entries can be corrected.
void TForm16::SpeedButton7Click(TObject*) {
    using qlk::core::DefaultOf;
    using qlk::core::DefaultPassword;
    const bool mainAccount = MemTableEh1->FieldByName("bz")->AsInteger() == 1;
    if (Edit4->Text().empty() && mainAccount) {
        ShowMessage("为便于找回密码，邮箱必须输入！");
        return;
    }
    const std::string stored = FieldText(*MemTableEh1, "pass");
    // An empty stored password is matched only by an empty entry, so typing abc is refused; any
    // other stored value goes through VerifyPassword.
    const bool oldMatches =
        !OldPasswordAsked() ||
        (stored.empty() ? Edit1->Text().empty() : qlk::secure::VerifyPassword(Edit1->Text(), stored));
    if (!oldMatches) {
        if (stored.empty())
            ShowMessage("  原密码为空，无需输入密码！  ");
        else if (DefaultOf(stored) == DefaultPassword::Initial)
            ShowMessage("  原密码初始密码为" + qlk::core::InitialPassword() + "  ");
        else if (DefaultOf(stored) == DefaultPassword::Older)
            ShowMessage("  原密码初始密码为" + qlk::core::OlderInitialPassword() + "  ");
        else
            ShowMessage("    原密码错误！    ");
        return;
    }
    if (Edit3->Text() != Edit2->Text()) {
        ShowMessage("两次输入的新密码不一致！");
        return;
    }
    Panel3->Hide();
    // Computed once, so the copy and the database receive the same stored value.
    const std::string pass = qlk::core::StoredPassword(Edit2->Text());
    const std::string user = FieldText(*MemTableEh1, "user");
    MemTableEh1->Edit();
    MemTableEh1->FieldByName("pass")->SetValue(pass);
    MemTableEh1->FieldByName("email")->SetValue(Edit4->Text());
    MemTableEh1->Post();
    // Written at once, to this user's own row; a user not written yet gets it with 确定.
    try {
        Form1->ADOConnection2->Execute("update userid set pass=?, email=? where user=?", {pass, Edit4->Text(), user});
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("password not written", e);
        ShowMessage("密码保存失败，请关闭其它正在使用数据的程序后重试！");
    }
    Edit2->SetText("");
    Edit3->SetText("");
}

void TForm16::SpeedButton8Click(TObject*) { Panel3->Hide(); }

// Settles the open edit, renumbers the rows, applies the whole cache and then reads the login's
// rights again.
void TForm16::SpeedButton4Click(TObject*) {
    Hide();
    MemTableEh1->CheckBrowseMode();
    // Numbers the rows from 1 in their present order, which closes gaps left by deletions and
    // resolves duplicates from insertions. A single row keeps its number.
    if (MemTableEh1->RecordCount() > 1) {
        int index = 0;
        for (MemTableEh1->First(); !MemTableEh1->Eof(); MemTableEh1->Next()) {
            MemTableEh1->Edit();
            MemTableEh1->FieldByName("index")->SetValue(++index);
            MemTableEh1->Post();
        }
    }
    try {
        TADOTransaction transaction(Form1->ADOConnection2);
        MemTableEh1->ApplyUpdates();
        transaction.Commit();
    } catch (const std::exception& e) {
        // Nothing was written: the window shows the stored users again.
        qlk::os::LogSwallowed("users not saved", e);
        // Closing both the query and the copy discards the cached edits and makes the next Open
        // read the table anew.
        ADOQuery1->Close();
        MemTableEh1->Close();
        MemTableEh1->Open();
        ShowMessage("用户和权限没有保存，请关闭其它正在使用数据的程序后重新设置！");
    }
    // Renumbering or reopening has moved the current row, and the save may have changed the
    // login's own rights, so both are brought up to date.
    ReturnToLoginRow();
    LoadLoginRights();
}

void TForm16::SpeedButton5Click(TObject*) {
    ReturnToLoginRow();
    Hide();
}

void TForm16::SpeedButton11Click(TObject*) {
    ReturnToLoginRow();
    Close();
}

void TForm16::SpeedButton9Click(TObject*) {
    // The same design position as in the constructor, scaled by s().
    Panel9->SetTop(s(88));
    Panel9->SetLeft(s(152));
    Panel9->Show();
}

void TForm16::Button1Click(TObject*) { Panel9->Hide(); }

// The window has no system border or caption, so the image has to start the dragging itself.
void TForm16::Image1MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    qlk::core::DragByTitleBar(*this, button);
}

void TForm16::Image1MouseUp(TObject*, TMouseButton, TShiftState, int, int) { ReleaseCapture(); }
