#include "core/Unit1.h"

#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

#include "core/Databases.h"
#include "core/FormBuild.h"
#include "core/Settings.h"
#include "core/Unit14.h"
#include "core/domain/StartShop.h"
#include "core/domain/Station.h"
#include "core/WindowLinks.h"
#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "platform/os/IniFiles.h"
#include "platform/os/System.h"
#include "platform/printengine/PrintRows.h"
#include "platform/vcl/Responsive.h"

TForm1* Form1 = nullptr;

using qlk::core::AddPage;
using qlk::core::MainWindowPlace;
using qlk::core::Make;
using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

// The download-mode button's arrow: a small triangle pointing down to the menu it opens.
QImage MenuArrow(int width) {
    const int height = (width + 1) / 2;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 70, 70));
    painter.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(width, 0), QPointF(width / 2.0, height)}));
    return image;
}

const char* const kGoodsOnSale =
    "select id,zid,品名,简称,modi,type,modified,shop,lb from jxc_citem where type=0 and modi=1";

int DpiIndexOf(int ppi) {
    switch (ppi) {
    case 96: return 0;
    case 120: return 1;
    case 144: return 2;
    case 168: return 3;
    default: return ppi;
    }
}

// The subsystems' controls sit between core's own: each place keeps the creation order, and with
// it the tab order and what overlaps what.
void AddSubsystemControls(TForm1& main, MainWindowPlace place) {
    const auto& build = qlk::core::Links().buildMainWindow;
    if (!build) throw std::logic_error("the main window's subsystem controls are not connected");
    build(main, place);
}

// The settings stand side by side wider and taller than a small screen's window: the page
// scrolls, so each of them stays within reach. It runs once every part has placed its settings.
void ScrollSettingsPage(TForm1& form) {
    auto* settings = Place<TScrollBox>(&form, form.TabSheet2, "SettingsScroll", 0, 0, 1270, 680);
    settings->SetBorderStyle(bsNone);
    std::vector<TControl*> settingControls;
    for (int i = 0; i < form.TabSheet2->ControlCount(); ++i)
        if (form.TabSheet2->Controls(i) != settings) settingControls.push_back(form.TabSheet2->Controls(i));
    // Moved bottom first, each keeps what it lies over and under.
    const QObjectList stacked = form.TabSheet2->ClientWidget()->children();
    std::stable_sort(settingControls.begin(), settingControls.end(), [&stacked](TControl* a, TControl* b) {
        return stacked.indexOf(a->Widget()) < stacked.indexOf(b->Widget());
    });
    for (TControl* control : settingControls) {
        control->SetParent(settings);
        control->SetBounds(control->Left(), control->Top(), control->Width(), control->Height());
    }
    // The sender group stands right of the others where the page holds both; elsewhere it goes
    // under the goods, so the page scrolls downward only and none of its buttons lies past the edge.
    TControl* sender = form.GroupBoxSender;
    TControl* goods = form.GroupBoxGoods;
    if (sender && goods) {
        const QPoint beside(sender->Left(), sender->Top());
        settings->OnResize = [settings, sender, goods, beside](TObject*) {
            const int bar = settings->Widget()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            if (settings->Width() - bar >= beside.x() + sender->Width())
                sender->SetBounds(beside.x(), beside.y(), sender->Width(), sender->Height());
            else
                sender->SetBounds(goods->Left(), goods->Top() + goods->Height() + TCustomForm::s(8), sender->Width(),
                                  sender->Height());
        };
    }
    settings->SetAlign(alClient);
}

}  // namespace

void TForm1::ListShops(TDBLookupComboBox* selector) {
    selector->SetListSource(DataSourcea);
    selector->SetKeyField("用户名");
    selector->SetListField("用户名");
}

TForm1::TForm1(TComponent* owner)
    : TForm(owner), ownedSession_(std::make_unique<qlk::core::Session>()), session_(*ownedSession_) {
    Build();
}

TForm1::TForm1(TComponent* owner, qlk::core::Session& session) : TForm(owner), session_(session) { Build(); }

void TForm1::Build() {
    SetName("Form1");
    SetCaption("Quillark打印");
    CreateDataObjects();
    CreateControls();
    BuildCoreControls();
    AddSubsystemControls(*this, MainWindowPlace::WindowEnd);
    ScrollSettingsPage(*this);
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

TForm1::~TForm1() {
    // Controls (lookup boxes) point at the datasets: let them go first.
    DestroyComponents();
    // The session's datasets outlive the window: none of its handlers may run after it, nor its
    // notice show a reading.
    MemTableEh1->AfterScroll = nullptr;
    MemTableEh1->AfterPost = nullptr;
    MemTableEh1->AfterOpen = nullptr;
    ADOQuery1->SetReadAside(nullptr);
}

void TForm1::CreateDataObjects() {
    auto query = [this](TADOConnection* connection) {
        TADOQuery* q = Own(std::make_unique<TADOQuery>());
        q->SetConnection(connection);
        return q;
    };
    ADOQuery2 = query(ADOConnection1);
    ADOQuery3 = query(ADOConnection2);
    ADOQuery4 = query(ADOConnection1);
    ADOQuery4->SQL()->SetText(kGoodsOnSale);
    ADOQuery5 = query(ADOConnection1);
    // The statistics read the whole archive of their range.
    ADOQuery5->SetReadAside(qlk::vcl::AsideWhilePainting());
    // A statement over the orders of a list (ticks, batch commands) may reach a great many.
    ADOConnection2->SetWorkAside(qlk::vcl::AsideWhilePainting());
    ADOConnection1->SetWorkAside(qlk::vcl::AsideWhilePainting());
    ADOQuerya = query(ADOConnection2);
    ADOQuerya->SQL()->SetText("select * from tuser order by type,sort");
    auto buffer = [this](TDataSetDriverEh*& driver, TDataSet* source) {
        driver = Own(std::make_unique<TDataSetDriverEh>());
        driver->SetProviderDataSet(source);
        TMemTableEh* table = Own(std::make_unique<TMemTableEh>());
        table->SetDataDriver(driver);
        return table;
    };
    MemTableEh2 = buffer(DataSetDriverEh2, ADOQuery4);
    MemTableEh3 = buffer(DataSetDriverEh3, ADOQuery2);
    MemTableEh4 = buffer(DataSetDriverEh4, ADOQuery5);
    DataSource1 = Own(std::make_unique<TDataSource>());
    DataSource1->SetDataSet(MemTableEh1);
    DataSource3 = Own(std::make_unique<TDataSource>());
    DataSource3->SetDataSet(MemTableEh2);
    DataSource2 = Own(std::make_unique<TDataSource>());
    DataSource2->SetDataSet(MemTableEh3);
    DataSource4 = Own(std::make_unique<TDataSource>());
    DataSource4->SetDataSet(MemTableEh4);
    DataSourcea = Own(std::make_unique<TDataSource>());
    DataSourcea->SetDataSet(ADOQuerya);
}

void TForm1::CreateControls() {
    SetBounds(0, 0, s(1280), s(760));

    // Without a host the start-up says which key is missing before anything is sent.
    const std::string host = Deploy().Value("service", "host");
    auto baseLabel = [this](const char* name, const std::string& caption) {
        TLabel* label = PlaceHidden<TLabel>(this, this, name, 0, 0, 200, 13);
        label->SetCaption(caption);
        return label;
    };
    Label61 = baseLabel("Label61", "http://" + host + "/qlkdata/qk/");
    Label65 = baseLabel("Label65", "http://" + host + "/qlkdata/");
    Label80 = baseLabel("Label80", "http://" + host + "/");

    Panel2 = Place<TPanel>(this, this, "Panel2", 0, 0, 1280, 40);
    Panel2->SetAlign(alTop);
    struct PageButton {
        TSpeedButton*& button;
        TImage*& picture;
        const char* buttonName;
        const char* pictureName;
        const char* caption;
    };
    const PageButton pageButtons[] = {
        {SpeedButton1, Image1, "SpeedButton1", "Image1", "订单管理"},
        {SpeedButton78, Image8, "SpeedButton78", "Image8", "线下订单"},
        {SpeedButton3, Image3, "SpeedButton3", "Image3", "历史订单"},
        {SpeedButton2, Image2, "SpeedButton2", "Image2", "基础设置"},
        {SpeedButton44, Image4, "SpeedButton44", "Image4", "数据统计"},
        {SpeedButton21, Image5, "SpeedButton21", "Image5", "功能扩展"},
        {SpeedButton26, Image6, "SpeedButton26", "Image6", "帮助"},
    };
    int left = 0;
    for (const PageButton& page : pageButtons) {
        page.picture = Place<TImage>(this, Panel2, page.pictureName, left, 0, 136, 36);
        page.picture->SetStretch(true);
        page.button = Place<TSpeedButton>(this, Panel2, page.buttonName, left, 0, 136, 37);
        page.button->SetFlat(true);
        page.button->SetCaption(page.caption);
        left += 136;
    }
    Image7 = Place<TImage>(this, Panel2, "Image7", 1000, 2, 40, 36);
    SpeedButton56 = Place<TSpeedButton>(this, Panel2, "SpeedButton56", 1000, 2, 40, 36);

    PageControl1 = Place<TPageControl>(this, this, "PageControl1", 0, 40, 1280, 720);
    PageControl1->SetAlign(alClient);
    TabSheet1 = AddPage(this, PageControl1, "TabSheet1", "订单管理");
    TabSheet5 = AddPage(this, PageControl1, "TabSheet5", "历史订单");
    TabSheet2 = AddPage(this, PageControl1, "TabSheet2", "基础设置");
    TabSheet6 = AddPage(this, PageControl1, "TabSheet6", "数据统计");
    TabSheet3 = AddPage(this, PageControl1, "TabSheet3", "功能扩展");
    TabSheet4 = AddPage(this, PageControl1, "TabSheet4", "帮助");

    // Order page.
    Panel1 = Place<TPanel>(this, TabSheet1, "Panel1", 0, 0, 1270, 80);
    Panel1->SetAlign(alTop);
    Panel61 = Place<TPanel>(this, Panel1, "Panel61", 0, 0, 330, 40);
    DBLookupComboboxEh1 = Place<TDBLookupComboboxEh>(this, Panel61, "DBLookupComboboxEh1", 8, 8, 160, 24);
    ListShops(DBLookupComboboxEh1);
    Label6 = PlaceCaptioned<TLabel>(this, Panel61, "Label6", "状态：", 176, 12, 40, 16);
    ComboBox5 = Place<TComboBox>(this, Panel61, "ComboBox5", 216, 8, 100, 24);
    // Editable: 退款中 and 全部 are typed, not listed.
    ComboBox5->SetStyle(csDropDown);
    ComboBox5->Items()->Assign(
        std::vector<std::string>{"等待发货", "已发货", "已成功", "货到付款", "待付款", "已关闭"});
    ScrollBox1 = Place<TScrollBox>(this, Panel1, "ScrollBox1", 340, 0, 500, 40);
    TabControl1 = Place<TTabControl>(this, ScrollBox1, "TabControl1", 0, 0, 484, 30);
    // The strip shows the template in use: its arrows choose, not only scroll.
    TabControl1->ChooseByScrolling();
    Panel4 = Place<TPanel>(this, Panel1, "Panel4", 850, 0, 300, 40);
    SpeedButton5 = PlaceCaptioned<TSpeedButton>(this, Panel4, "SpeedButton5", "快递单打印", 0, 4, 90, 32);
    SpeedButton13 = PlaceCaptioned<TSpeedButton>(this, Panel4, "SpeedButton13", "发货单打印", 92, 4, 90, 32);
    SpeedButton12 = PlaceCaptioned<TSpeedButton>(this, Panel4, "SpeedButton12", "发货", 184, 4, 56, 32);
    SpeedButton14 = PlaceCaptioned<TSpeedButton>(this, Panel4, "SpeedButton14", "预览", 242, 4, 56, 32);
    Panel62 = Place<TPanel>(this, Panel1, "Panel62", 1160, 0, 100, 40);
    SpeedButton10 = PlaceCaptioned<TSpeedButton>(this, Panel62, "SpeedButton10", "下载", 0, 4, 70, 32);
    SpeedButton70 = Place<TSpeedButton>(this, Panel62, "SpeedButton70", 70, 4, 20, 32);
    SpeedButton70->Glyph()->SetImage(MenuArrow(s(9)));
    ScrollBox2 = Place<TScrollBox>(this, Panel1, "ScrollBox2", 340, 40, 500, 40);
    CheckBox47 = PlaceCaptioned<TCheckBox>(this, Panel1, "CheckBox47", "订单自动合并", 216, 50, 110, 20);
    Panel8 = PlaceHidden<TPanel>(this, TabSheet1, "Panel8", 0, 108, 210, 500);
    AddSubsystemControls(*this, MainWindowPlace::OrderPage);

    // History page.
    DateTimePicker3 = Place<TDateTimePicker>(this, TabSheet5, "DateTimePicker3", 8, 8, 96, 24);
    DateTimePicker4 = Place<TDateTimePicker>(this, TabSheet5, "DateTimePicker4", 112, 8, 96, 24);
    AddSubsystemControls(*this, MainWindowPlace::HistoryPage);

    // Settings page.
    SpeedButton15 = PlaceCaptioned<TSpeedButton>(this, TabSheet2, "SpeedButton15", "快递单模板设置", 8, 8, 110, 28);
    SpeedButton20 = PlaceCaptioned<TSpeedButton>(this, TabSheet2, "SpeedButton20", "发货单模板设置", 124, 8, 110, 28);
    RadioGroup1 = PlaceCaptioned<TRadioGroup>(this, TabSheet2, "RadioGroup1", "订单下载模式", 8, 44, 300, 48);
    RadioGroup1->SetColumns(3);
    RadioGroup1->Items()->Assign(std::vector<std::string>{"普通抓取", "普通接口", "极速接口"});
    struct Box {
        TCheckBox*& box;
        const char* name;
        const char* caption;
    };
    const Box boxes[] = {
        {CheckBox56, "CheckBox56", "不同店铺分别打印寄件人信息"},
        {CheckBox48, "CheckBox48", "打印后提示发货"},
    };
    int top = 100;
    for (const Box& b : boxes) {
        b.box = Place<TCheckBox>(this, TabSheet2, b.name, 8, top, 200, 20);
        b.box->SetCaption(b.caption);
        top += 22;
    }
    Edit20 = Place<TEdit>(this, TabSheet2, "Edit20", 344, 336, 40, 24);
    UpDown1 = Place<TUpDown>(this, TabSheet2, "UpDown1", 384, 336, 16, 24);
    UpDown1->SetMin(0);
    UpDown1->SetMax(1);
    Label21 = PlaceCaptioned<TLabel>(this, TabSheet2, "Label21", "服务器名称(单机忽略):", 480, 340, 140, 16);
    Edit21 = Place<TEdit>(this, TabSheet2, "Edit21", 620, 336, 140, 24);
    SpeedButton62 = PlaceCaptioned<TSpeedButton>(this, TabSheet2, "SpeedButton62", "保存", 620, 364, 60, 24);
    SpeedButton62->OnClick = [this](TObject* s) { SpeedButton62Click(s); };

    struct SenderBox {
        TEdit*& edit;
        const char* name;
    };
    const SenderBox senders[] = {
        {Edit1, "Edit1"},   {Edit2, "Edit2"}, {Edit26, "Edit26"}, {Edit27, "Edit27"}, {Edit28, "Edit28"},
        {Edit29, "Edit29"}, {Edit3, "Edit3"}, {Edit4, "Edit4"},   {Edit5, "Edit5"},   {Edit10, "Edit10"},
        {Edit7, "Edit7"},   {Edit8, "Edit8"}, {Edit9, "Edit9"},   {Edit12, "Edit12"}, {Edit19, "Edit19"},
    };
    top = 100;
    for (const SenderBox& b : senders) {
        b.edit = Place<TEdit>(this, TabSheet2, b.name, 800, top, 200, 22);
        top += 26;
    }
    Edit6 = PlaceHidden<TEdit>(this, TabSheet2, "Edit6", 1010, 100, 100, 22);
    Edit11 = PlaceHidden<TEdit>(this, TabSheet2, "Edit11", 1010, 126, 100, 22);
    Label10 = Place<TLabel>(this, TabSheet2, "Label10", 1010, 152, 100, 16);
    SpeedButton9 = PlaceCaptioned<TSpeedButton>(this, TabSheet2, "SpeedButton9", "保存", 800, top, 60, 26);
    DBLookupComboBox1 = Place<TDBLookupComboBox>(this, TabSheet2, "DBLookupComboBox1", 344, 160, 140, 24);
    ListShops(DBLookupComboBox1);
    DBLookupComboBox2 = Place<TDBLookupComboBox>(this, TabSheet2, "DBLookupComboBox2", 344, 190, 140, 24);
    ListShops(DBLookupComboBox2);
    AddSubsystemControls(*this, MainWindowPlace::SettingsPage);

    // Extension page.
    Panel38 = PlaceHidden<TPanel>(this, TabSheet3, "Panel38", 0, 0, 800, 500);
    Edit18 = Place<TEdit>(this, Panel38, "Edit18", 100, 60, 300, 24);
    Memo1 = Place<TMemo>(this, Panel38, "Memo1", 20, 100, 700, 300);
    Label37 = PlaceHidden<TLabel>(this, Panel38, "Label37", 20, 410, 300, 16);
    SpeedButton42 = PlaceCaptioned<TSpeedButton>(this, Panel38, "SpeedButton42", "提交", 20, 440, 80, 28);
    SpeedButton36 = PlaceCaptioned<TSpeedButton>(this, TabSheet3, "SpeedButton36", "意见建议", 820, 8, 90, 28);
    SpeedButton55 = PlaceCaptioned<TSpeedButton>(this, TabSheet3, "SpeedButton55", "权限设置", 820, 40, 90, 28);
    Label39 = PlaceCaptioned<TLabel>(this, TabSheet4, "Label39", "（C）", 8, 8, 30, 16);
    SpeedButton35 = PlaceCaptioned<TSpeedButton>(this, TabSheet4, "SpeedButton35", "软件升级", 8, 30, 90, 28);
    SpeedButton35->OnClick = [this](TObject* s) { SpeedButton35Click(s); };

    AddSubsystemControls(*this, MainWindowPlace::PagesEnd);

    Timer1 = Make<TTimer>(this, "Timer1");
    Timer1->SetInterval(1800000);
}

int TForm1::TaskKeys(int code, const TaskKeyArgs& args) { return PrintEngine ? PrintEngine->TaskKeys(code, args) : 0; }

void TForm1::ReleasePrintEngine() { TaskKeys(tkRelease, {.id = "0", .text = ""}); }

std::string TForm1::Md5Basegw(const std::string& providerId, const std::string& content,
                              const std::string& messageType) {
    return PrintEngine ? PrintEngine->Md5Basegw(providerId, content, messageType) : std::string();
}

void TForm1::FormCreate(TObject*) {
    using namespace qlk::core;
    AutoMergeUserSet = 1;
    DpiIndex = DpiIndexOf(Screen->PixelsPerInch());
    ShipSyncPending = 1;
    DeviceCode = qlk::os::DeviceCode();
    DbOpenFailed = 0;
    AppDir = qlk::os::ProgramDir();
    // Records of an earlier boot of this machine are told ended by it, never a cloned machine's.
    Station::KnowBoots();
    LoadMainSettings();
    if (!CompactWorkingFile(AppDir)) return;

    TCanvas* canvas = Image1->Canvas();
    canvas->Brush()->Color = clWhite;
    canvas->FillRect(Rect(51, 28, 125, 30));

    SetProgramDateFormats();

    for (int i = 0; i < PageControl1->PageCount(); ++i) PageControl1->Pages(i)->SetTabVisible(false);
    PageControl1->SetActivePageIndex(0);
    TabControl5->SetTabIndex(-1);

    const HandOver handOver = [this](const ESchemaMissing& missing) { UpdaterHandOver(missing); };
    ConnectOrderDatabase(session_, *Edit21);
    if (!OpenShopTable(session_, *ADOQuerya, handOver)) return;
    const StartShop start = ChooseStartShop(*ADOTable1);
    if (start.noticeFollowsData) Label65->SetCaption(Label61->Caption());
    NoticeUserName = start.name;
    ADOConnection2->Execute("update shou set gid=0 where gid=1");
    if (!ConnectArchiveDatabase(session_, Edit21->Text(), *ADOQuery4, handOver)) return;
    // The shop switch as the settings page's shop box runs it.
    if (DBLookupComboBox1->OnCloseUp) DBLookupComboBox1->OnCloseUp(DBLookupComboBox1);

    const auto& printRows = qlk::core::Links().printRows;
    PrintEngine = LoadPrintEngine(AppDir, printRows ? printRows() : nullptr);
    if (!PrintEngine) {
        ShowMessage("文件缺失，请重新安装程序！");
        return;
    }
    PrintEngine->SetBatchProgress(qlk::core::BatchProgressWindow());
    TaskKeys(tkAttach, {.id = "0", .text = Edit21->Text()});
}
