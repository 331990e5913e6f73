#pragma once
// The main window: owner of the shared queries, the maker-server base addresses and the print
// engine. The run's state (connections, HTTP clients, server link, shop table and current shop, the
// list's query and statement, runs) lives in the session it is handed; its members refer into it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/HeldIds.h"
#include "core/domain/OrderListStatement.h"
#include "core/domain/ServerLink.h"
#include "core/domain/Session.h"
#include "platform/data/ADO.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemTableEh.h"
#include "platform/data/SqlFragment.h"
#include "platform/net/Base64.h"
#include "platform/net/IdHTTP.h"
#include "platform/os/Threads.h"
#include "platform/printengine/PrintEngine.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBGridEh.h"
#include "platform/vcl/DBLookup.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/web/WebBrowser.h"

class TIniFile;
namespace qlk::core {
class ESchemaMissing;
}
class TImageList;
namespace qlk::contents {
struct ContentsOptions;
struct MergeSettings;
enum class Cipher;
}  // namespace qlk::contents
namespace qlk::core {
struct MakerServerLink;
}
namespace qlk::download {
struct DownloadStart;
}
namespace qlk::orders {
class ThumbnailCache;
}
namespace qlk::waybill {
struct MainWindowPart;
}

class TForm1 : public TForm {
    // Only when no session is handed in (benchmarks that make the window alone).
    std::unique_ptr<qlk::core::Session> ownedSession_;
    qlk::core::Session& session_;

public:
    // The window of the run whose state `session` holds; the session outlives the window.
    TForm1(TComponent* owner, qlk::core::Session& session);
    // The window with a session of its own.
    explicit TForm1(TComponent* owner);
    ~TForm1() override;
    qlk::core::Session& RunSession() { return session_; }

    // ---- start-up (Unit1.cpp and the core files it calls)
    void FormCreate(TObject* sender);
    // Hands the program folder over to the updater with "3283" and requests the end; after an
    // upgrade in this run it names what is still missing and ends instead.
    void UpdaterHandOver(bool releasePrintEngine = false);
    void UpdaterHandOver(const qlk::core::ESchemaMissing& missing, bool releasePrintEngine = false);
    // Tests and stores the LAN server name (保存 under 服务器名称).
    void SpeedButton62Click(TObject* sender);
    // Start-up's own steps on the window (core/Settings.cpp, Housekeeping.cpp): the settings read
    // into the members and controls, the date boxes on the last seven days by the server's clock,
    // the first order list (未打印 of the chosen shop, by time), and an end with `message` that
    // lets the print engine go first.
    void LoadMainSettings();
    void SetDateRanges();
    void OpenFirstOrderList();
    void EndWithMessage(const std::string& message);

    // ---- print engine
    // The operation call of the engine; 0 when no engine is loaded.
    int TaskKeys(int code, const TaskKeyArgs& args = {});
    // tkRelease, before the program ends or the databases are let go.
    void ReleasePrintEngine();
    std::string Md5Basegw(const std::string& providerId, const std::string& content, const std::string& messageType);

    // ---- maker server and Pinduoduo router (MakerServer.cpp, PddRouter.cpp)
    // POSTs `body` (program text, sent as GBK) to base->Caption() + path; the reply trimmed.
    // Raises on failure. A worker thread gets its own client (core/MakerServer.h).
    std::string MakerServerRequest(TLabel* base, const std::string& path, const std::string& body,
                                   TIdHTTP* client = nullptr);
    // "sess=" + the shop row's token + "&argu=" + argumentJson below Label61; `shopRow` null
    // means the current row of ADOTable1.
    std::string TaobaoProxyRequest(const std::string& path, const std::string& argumentJson,
                                   TDataSet* shopRow = nullptr);
    // Signed router request through IdHTTP2; the reply trimmed. Raises on failure.
    std::string PddRouterRequest(const std::string& method, const std::vector<qlk::core::PddParam>& parameters);
    // The addresses and client settings a worker takes along, read on the UI thread.
    qlk::core::MakerServerLink TakeMakerServerLink();

    // ---- server clock (ServerClock.cpp)
    TDateTime ServerNow() const;
    // Server time in seconds since 1970 in the server's zone (UTC+8).
    std::int64_t ServerSeconds() const;

    // ---- application core: notices, feedback, users and rights, the shell, shut-down
    // (core/Notices.cpp, Rights.cpp, Shell.cpp, Exit.cpp; controls and bindings in CoreControls.cpp)
    void SpeedButton56Click(TObject* sender);  // bell: the maker's notices
    void SpeedButton36Click(TObject* sender);  // 意见建议
    void Label39DblClick(TObject* sender);
    void SpeedButton42Click(TObject* sender);  // 提交 of the feedback
    void SpeedButton55Click(TObject* sender);  // 权限设置: the users window
    // True when the logged-in user holds the right of column `right` (odedit, mbedit, sysedit,
    // useredit, exledit); otherwise shows "无此权限，请用主账号登录！" and returns false.
    bool CheckRight(const std::string& right);
    void FormCloseQuery(TObject* sender, bool& canClose);
    // Writes every setting the exit keeps, as the window shows them, as one replacement of
    // daviz.dba: a program killed while it writes leaves the previous file whole. Raises
    // EIniFileError when the file cannot be written and no handler takes the failure.
    void WriteExitSettings();
    void Timer1Timer(TObject* sender);
    void UpDown1ChangingEx(TObject* sender, bool& allowChange, short newValue, TUpDownDirection direction);
    // Key presses in the sender-detail boxes of the settings page mark them edited.
    void Edit1KeyPress(TObject* sender, wchar_t& key);
    // Tick of the window's creation: without a server clock the 24 hours count from it.
    std::uint64_t StartTick = 0;
    // The order page's download controls (mode, 下载 and its neighbours) shown or hidden.
    void ShowDownloadControls(bool show);
    // The local shop chosen without a download service of its own: nothing to download or filter
    // by status, however the shop was reached.
    bool LocalShopWithoutService() const;
    // The shell: page buttons, the two views of the order page, the resize layout.
    void FormResize(TObject* sender);
    // The template strip's rows stand in its scroll box one at a time, whole: the box is one row
    // high and its arrows move by one row.
    void FitTemplateStrip();
    void SpeedButton1Click(TObject* sender);     // 订单管理: the shop orders view
    void SpeedButton78Click(TObject* sender);    // 线下订单: the local orders view
    void SpeedButton3Click(TObject* sender);     // 历史订单
    void SpeedButton2Click(TObject* sender);     // 基础设置
    void SpeedButton44Click(TObject* sender);    // 数据统计
    void SpeedButton21Click(TObject* sender);    // 功能扩展
    void SpeedButton26Click(TObject* sender);    // 帮助: help pages, fetched when missing
    void SidePanelButtonClick(TObject* sender);  // " >" / " <" of the order page's side panel
    void RadioGroup1Click(TObject* sender);      // 订单下载模式
    void CheckBox48Click(TObject* sender);       // 打印后提示发货
    void SpeedButton43Click(TObject* sender);    // 数据备份
    void SpeedButton45Click(TObject* sender);    // 数据恢复
    void SpeedButton57Click(TObject* sender);    // 订单导入
    void SpeedButton76Click(TObject* sender);    // 添加店铺
    TPanel* ExtensionCommands = nullptr;         // the command column of page 功能扩展
    TSpeedButton* SpeedButton43 = nullptr;
    TSpeedButton* SpeedButton45 = nullptr;
    TSpeedButton* SpeedButton57 = nullptr;
    TSpeedButton* SpeedButton76 = nullptr;
    TSpeedButton* SidePanelButton = nullptr;
    TSpeedButton* KeepDaysHelpButton = nullptr;  // "?" beside the keep-days box
    TPanel* KeepDaysHelp = nullptr;
    TCppWebBrowser* CppWebBrowser1 = nullptr;  // the help page

    // ---- self-update button (SelfUpdate.cpp)
    void SpeedButton35Click(TObject* sender);

    // ---- neighbours' entry points that start-up calls
    // Shop switch on the current row of the shop list.
    void DBLookupComboBox1CloseUp(TObject* sender);
    // "查询": reopens the order list under the current filters.
    void SpeedButton22Click(TObject* sender);
    // Refuses with "无此权限，请用主账号登录！" when the logged-in user lacks 订单处理.
    bool odedit();

    // ---- current template tab and waybill provider (shops/TemplateTab.cpp)
    enum class PddPair { A, B };
    // Loads one of the deployment's Pinduoduo application pairs into Link.PddClientId/Secret.
    void LoadPddPair(PddPair pair);
    // The deployment's client id and secret of `pair`.
    static std::pair<std::string, std::string> PddPairValues(PddPair pair);
    // ProviderMode from the waybill account's type and the template's numbo; with `loadPair`
    // the Pinduoduo pair the provider needs is loaded as well.
    void ApplyProviderRule(const std::string& accountType, const std::string& numbo, bool loadPair);
    // The shop switch's variant while the main window is not shown yet: an offline account
    // follows its Cainiao access code, whatever the template.
    void ApplyStartupProviderRule(const std::string& accountType, const std::string& sesst);
    // Makes the current tab's template current and derives the provider from it.
    void TabControl1Change(TObject* sender);
    // 1 while waybill numbers are typed into the order grid by hand.
    int ManualEntryMode = 0;
    // Binds the template buttons and tabs of this window (shops/TemplateWindows.cpp).
    void BindTemplateCommands();
    // 快递单模板设置 and 编辑添加: the express-template window.
    void SpeedButton15Click(TObject* sender);
    // 发货单模板设置: the delivery-note template window.
    void SpeedButton20Click(TObject* sender);
    // A right click on 发货单预览 opens the delivery-note template in the designer.
    void SpeedButton14MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    // 快递单预览 (printing/WaybillPreview.cpp).
    void SpeedButton8Click(TObject* sender);
    std::string& TemplateFile = session_.TemplateFile;
    int& TemplatePreview = session_.TemplatePreview;

    // ---- order list, grid and search (src/orders/)
    // " and statu=..." of the status box's choice.
    SqlFragment ListStatusClause() const;
    // " and ..." selecting the orders of the shop chosen in the toolbar's shop selector.
    SqlFragment ListShopClause() const;
    // `column` within the order page's date, hour and minute boxes.
    SqlFragment ListTimeFilter(const char* column) const;
    // The condition of the current list, for commands that act on every listed order.
    SqlFragment ListCondition() const { return List.Condition(); }
    // The condition of status tab `tab` of TabControl2 (0 " 全部" .. 7 "退款中").
    static SqlFragment StatusTabFilter(int tab);
    // The order list's sort for TimeAscending.
    SqlFragment TimeOrderBy() const;
    // Runs `statement` as the order list and reloads the grid buffer from it. A failing statement
    // is reported and leaves the grid empty. Only the quick search's own listing keeps the text of
    // its box; every listing but the contents order's is in the time order, which the sort markers
    // then show.
    enum class ListSearch { Other, Quick, ContentsOrder };
    void OpenOrderList(const SqlFragment& statement, ListSearch search = ListSearch::Other);
    // BaseSql from the plain head, OrderSql from it; the list is not reopened.
    void ResetListToPlainHead();

    void TabControl2Change(TObject* sender);  // status tabs
    void TabControl5Change(TObject* sender);  // delivery-note tabs
    // Selects the first delivery-note tab and lists by it.
    void TabControlc5();
    void ComboBox5Change(TObject* sender);  // status box
    void TimeRangeChange(TObject* sender);  // date, hour, minute and count boxes
    void DBGridEh1TitleClick(TColumnEh* column);
    // The 时间 column's marker shows the list's time order, and no other column's a sort.
    void MarkTimeOrder(bool ascending);
    void SortByTime(bool ascending);
    void SortByContents(bool ascending);
    void SpeedButton70Click(TObject* sender);  // download-mode arrow

    void DBGridEh1CellClick(TColumnEh* column);
    void DBGridEh1DblClick(TObject* sender);
    void DBGridEh1DrawColumnCell(TObject* sender, const TRect& rect, int dataCol, TColumnEh* column,
                                 TGridDrawState state);
    void DBGridEh1ColEnter(TObject* sender);
    void DBGridEh1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void MemTableEh1AfterScroll(TDataSet* dataset);
    void CheckBox1Click(TObject* sender);  // 选择/取消
    void ZebraBoxClick(TObject* sender);
    void PictureBoxClick(TObject* sender);
    void FitRowsButtonClick(TObject* sender);
    void LastRowButtonClick(TObject* sender);
    void FirstRowButtonClick(TObject* sender);
    void MoreButtonClick(TObject* sender);
    void SmsButtonClick(TObject* sender);
    void FormShow(TObject* sender);  // the input starts in the order grid

    void ComboBox7KeyDown(TObject* sender, WORD& key, TShiftState shift);
    void SpeedButton67Click(TObject* sender);  // quick search
    void Edit22KeyDown(TObject* sender, WORD& key, TShiftState shift);
    void ComboBox7DropDown(TObject* sender);
    void ComboBox7CloseUp(TObject* sender);
    void CheckBox39Click(TObject* sender);
    void Button4Click(TObject* sender);        // number panel 确定
    void SpeedButton25Click(TObject* sender);  // number panel ×
    void ListBox1Click(TObject* sender);       // courier panel
    void SpeedButton41Click(TObject* sender);  // courier panel ×
    void OpenRegionPanel();
    void BitBtn1Click(TObject* sender);        // region panel 确定
    void BitBtn2Click(TObject* sender);        // region panel 删除
    void SpeedButton24Click(TObject* sender);  // region panel ×

    TPanel* Panel10 = nullptr;           // the list: tool bar, tabs and grid
    TPanel* OrderListBar = nullptr;      // search pair, quick search and grid tools
    TPanel* OrderTabsBar = nullptr;      // status and delivery-note tabs
    TTabControl* TabControl2 = nullptr;  // status tabs
    TLabel* DeliveryTabsLabel = nullptr;
    TCheckBox* CheckBox1 = nullptr;       // 选择/取消, above the tick column
    TComboBox* ComboBox16 = nullptr;      // how many rows 选择/取消 reaches
    TComboBox* ComboBox6 = nullptr;       // search field
    TComboBox* ComboBox7 = nullptr;       // search value
    TLabel* QuickSearchLabel = nullptr;   // 综合查询：
    TLabel* ListReadingNotice = nullptr;  // over the grid while a long list is read
    TSpeedButton* SpeedButton67 = nullptr;
    TSpeedButton* SortButton = nullptr;  // 排序方式
    TSpeedButton* MoreButton = nullptr;  // 更多
    TCheckBox* ZebraBox = nullptr;       // 斑马纹
    TCheckBox* PictureBox = nullptr;     // 图片
    TSpeedButton* FitRowsButton = nullptr;
    TSpeedButton* SmsButton = nullptr;
    TSpeedButton* LastRowButton = nullptr;
    TSpeedButton* FirstRowButton = nullptr;
    TImageList* TickImages = nullptr;  // one picture per gid value 0..3
    TPopupMenu* SortMenu = nullptr;
    TPopupMenu* DownloadModeMenu = nullptr;
    // Waybill-number menu of the 快递单号 column.
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem *N4 = nullptr, *N5 = nullptr, *N1 = nullptr, *N2 = nullptr, *N26 = nullptr, *N6 = nullptr;
    // Order menu: right button on the grid and 更多. Its commands enable once a handler is set.
    TPopupMenu* PopupMenu2 = nullptr;
    TMenuItem *N3 = nullptr, *N10 = nullptr, *N12 = nullptr, *N30 = nullptr;
    TMenuItem *N22 = nullptr, *N11 = nullptr, *MenuItem3 = nullptr, *N9 = nullptr;
    TMenuItem *N27 = nullptr, *N40 = nullptr, *N42 = nullptr, *N29 = nullptr;
    TMenuItem *N7 = nullptr, *N25 = nullptr, *N36 = nullptr, *N13 = nullptr, *N16 = nullptr;
    TMenuItem *N18 = nullptr, *N19 = nullptr, *N20 = nullptr, *N28 = nullptr, *N21 = nullptr, *N38 = nullptr,
              *N41 = nullptr;
    // Number panel.
    TPanel* Panel17 = nullptr;
    TComboBox* ComboBox8 = nullptr;
    TEdit* Edit13 = nullptr;
    TCheckBox* CheckBox39 = nullptr;
    TComboBox* ComboBox9 = nullptr;
    TEdit* Edit14 = nullptr;
    TButton* Button4 = nullptr;
    TSpeedButton* SpeedButton25 = nullptr;
    // Courier panel (Panel20).
    TListBox* ListBox1 = nullptr;
    TSpeedButton* SpeedButton41 = nullptr;
    // Region panel.
    TPanel* Panel16 = nullptr;
    std::vector<TCheckBox*> ProvinceBoxes;  // CheckBox5 .. CheckBox38 in their fixed order
    TRadioGroup* RadioGroup3 = nullptr;
    TCheckBox* CheckBox50 = nullptr;  // 其它
    TEdit* Edit24 = nullptr;
    TGroupBox* SavedRegionsBox = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TBitBtn* BitBtn2 = nullptr;
    TSpeedButton* SpeedButton24 = nullptr;

    // Builds the order page's list controls (time range, search, tabs, grid, panels, menus).
    void CreateOrderListControls();

    // Runs when a click in the grid lands on another order row (the detail window follows it).
    std::function<void()> OnOrderRowChanged;
    TSpeedButton* SpeedButton17 = nullptr;  // 详单, made with the detail window's commands

    TPoint GridMousePos;
    int LastClickedRow = 0;
    std::shared_ptr<qlk::orders::ThumbnailCache> Thumbnails;  // made with the grid

    // ---- history page, its pickers, archive synchronisation, statistics and the stock-up list
    // (src/orders/History*.cpp, Statistics*.cpp; the stock-up list in src/printing/StockList.cpp)
    void CreateHistoryPageControls();
    void CreateStatisticsPageControls();
    void SpeedButton31Click(TObject* sender);  // 查询 of the history page
    void ComboBox18KeyDown(TObject* sender, WORD& key, TShiftState shift);
    void SpeedButton68Click(TObject* sender);  // quick search of the history page
    void Edit23KeyDown(TObject* sender, WORD& key, TShiftState shift);
    void ComboBox19Change(TObject* sender);  // time basis
    void DBGridEh3CellClick(TColumnEh* column);
    void DBGridEh3MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void CheckBox46Click(TObject* sender);     // 斑马纹 of the history grid
    void SpeedButton73Click(TObject* sender);  // 数据优化
    void HistoryMoreButtonClick(TObject* sender);
    void N32Click(TObject* sender);  // 删除订单 of the history menu
    void N33Click(TObject* sender);  // 撤回至订单处理
    // The history list was read before a switch of the data: it is read again; true then.
    bool HistoryReadAgainIfStale();
    void ComboBox18DropDown(TObject* sender);
    void ComboBox18CloseUp(TObject* sender);
    void ListBox3Click(TObject* sender);
    void HistoryCourierCloseClick(TObject* sender);
    void CheckBox82Click(TObject* sender);
    void Button10Click(TObject* sender);       // number panel 确定
    void SpeedButton40Click(TObject* sender);  // number panel ×
    // Opening 数据统计: the first sub-page, both dates today.
    void OpenStatisticsPage();
    // The statistics range: from `daysBack` days before today to today.
    void SetStatisticsRange(int daysBack);
    void SpeedButton46Click(TObject* sender);  // 交易分析
    void SpeedButton49Click(TObject* sender);  // 销售排名
    void SpeedButton53Click(TObject* sender);  // 买家分布
    void SpeedButton54Click(TObject* sender);  // 订单来源
    void SpeedButton47Click(TObject* sender);  // 今日
    void SpeedButton50Click(TObject* sender);  // 最近7天
    void SpeedButton51Click(TObject* sender);  // 最近15天
    void SpeedButton52Click(TObject* sender);  // 最近30天
    void SpeedButton48Click(TObject* sender);  // 查询 of the statistics page
    void DBGridEh4TitleClick(TColumnEh* column);
    void DBGridEh5TitleClick(TColumnEh* column);
    void SpeedButton23Click(TObject* sender);  // 备货单

    // The time condition of the last history query, with its bound window.
    SqlFragment& HistoryTimeClause = session_.HistoryTimeClause;
    TPanel* Panel21 = nullptr;                               // criteria bar
    TComboBox *ComboBox11 = nullptr, *ComboBox13 = nullptr;  // start hour, minute
    TComboBox *ComboBox14 = nullptr, *ComboBox15 = nullptr;  // end hour, minute
    TComboBox* ComboBox19 = nullptr;                         // time basis
    TComboBox* ComboBox17 = nullptr;                         // criterion kind
    TComboBox* ComboBox18 = nullptr;                         // criterion value
    TRadioGroup* RadioGroup2 = nullptr;                      // 精确查询 / 模糊查询
    TSpeedButton* SpeedButton31 = nullptr;
    TEdit* Edit23 = nullptr;
    TSpeedButton* SpeedButton68 = nullptr;
    TCheckBox* CheckBox46 = nullptr;
    TSpeedButton* SpeedButton73 = nullptr;
    TSpeedButton* HistoryMoreButton = nullptr;  // 更多
    TDataSource* DataSource2 = nullptr;         // MemTableEh3 for the history grid
    TDBGridEh* DBGridEh3 = nullptr;
    TLabel* HistoryReadingNotice = nullptr;  // over the history grid while a long list is read
    TButton* HistoryReadStop = nullptr;      // 取消 beside it
    bool HistoryCloseAfterRead = false;      // a × came while the history list was read
    qlk::core::HeldIds HistoryHeld;          // the data the history list was read from
    TPopupMenu* PopupMenu3 = nullptr;        // history menu
    TMenuItem *xls1 = nullptr, *N34 = nullptr, *N35 = nullptr, *xls2 = nullptr, *N32 = nullptr, *N33 = nullptr;
    TPanel* Panel31 = nullptr;  // number panel
    TComboBox* ComboBox20 = nullptr;
    TEdit* Edit16 = nullptr;
    TCheckBox* CheckBox82 = nullptr;
    TComboBox* ComboBox21 = nullptr;
    TEdit* Edit17 = nullptr;
    TButton* Button10 = nullptr;
    TSpeedButton* SpeedButton40 = nullptr;
    TPanel* Panel32 = nullptr;  // courier panel
    TListBox* ListBox3 = nullptr;
    TSpeedButton* HistoryCourierClose = nullptr;
    // Statistics page.
    TPanel* Panel43 = nullptr;  // statistics area
    TPageControl* PageControl2 = nullptr;
    TDateTimePicker *DateTimePicker5 = nullptr, *DateTimePicker6 = nullptr;
    TSpeedButton *SpeedButton46 = nullptr, *SpeedButton49 = nullptr, *SpeedButton53 = nullptr, *SpeedButton54 = nullptr;
    TSpeedButton *SpeedButton47 = nullptr, *SpeedButton50 = nullptr, *SpeedButton51 = nullptr, *SpeedButton52 = nullptr;
    TSpeedButton* SpeedButton48 = nullptr;
    TLabel *Label46 = nullptr, *Label47 = nullptr, *Label48 = nullptr, *Label49 = nullptr;  // trade analysis
    TLabel *Label53 = nullptr, *Label54 = nullptr, *Label55 = nullptr;                      // PC
    TLabel *Label56 = nullptr, *Label57 = nullptr, *Label58 = nullptr;                      // mobile
    TDataSetDriverEh* DataSetDriverEh4 = nullptr;
    TMemTableEh* MemTableEh4 = nullptr;  // ranking or distribution over ADOQuery5
    TDataSource* DataSource4 = nullptr;
    TDBGridEh* DBGridEh4 = nullptr;         // sales ranking
    TDBGridEh* DBGridEh5 = nullptr;         // buyer distribution
    TSpeedButton* SpeedButton23 = nullptr;  // 备货单 on the order page

    // ---- members set at start-up
    // Program folder with the trailing delimiter.
    std::string& AppDir = session_.AppDir;
    // Twelve characters of 0-9 and A-F.
    std::string& DeviceCode = session_.DeviceCode;
    int DpiIndex = 0;  // 0..3 for 96/120/144/168 ppi, else the raw ppi
    int AutoMergeUserSet = 0;
    int ShipSyncPending = 0;
    int& DbOpenFailed = session_.DbOpenFailed;
    int& UpdaterStarted = session_.UpdaterStarted;
    TLocateOptions LocateOpts = 0;
    std::string NoticeUserName;

    // ---- settings kept in members (daviz.dba)
    int ImportMode = 0;           // [pacid] icsv
    int PasteFormat = 1;          // [pacid] f10rd
    int EntryItemSpec = 0;        // [pacid] f10ck2
    int EntryRecognize = 1;       // [pacid] f10ck3
    int EntryMoreShown = 0;       // [pacid] f10m1
    int ExportFormat = 0;         // [pacid] f20rd
    int AutoNumberOnPreview = 0;  // [pacid] f2ck2
    int NoShipPrompt = 0;         // [pacid] f29ck1
    int ShipPromptLinked = 0;
    int TimeAscending = 0;  // [pacid] tmod
    int FirstRun = 0;       // [secst] start
    // The first use of 快递单打印, 下载 or 订单录入 ends the first-run highlight of their buttons.
    void EndFirstRunHighlight();
    int& PrintSerial = session_.PrintRun.PrintSerial;

    // ---- server link: the Pinduoduo application in use and the server clock
    qlk::core::ServerLink& Link = session_.Link;

    // ---- current shop, provider, template
    std::string& ShopSess = session_.ShopSess;
    int& ProviderMode = session_.ProviderMode;
    std::string& LastPlatformShop = session_.LastPlatformShop;
    std::string& UserAti = session_.UserAti;

    // ---- order list statement: SQL pieces whose values travel bound beside their text
    qlk::core::OrderListStatement& List = session_.List;
    std::string& QuickSearchText = session_.QuickSearchText;
    int ArchivePending = 0;
    int GoodsListChanged = 0;
    int GoodsReloadMark = 0;
    int ContentsFormatChanged = 0;
    int FilterWordsChanged = 0;

    // 下载 (src/download/DownloadCommand.cpp)
    void SpeedButton10Click(TObject* sender);
    // 发货 (src/download/ShipRun.cpp)
    void SpeedButton12Click(TObject* sender);
    void CreateDownloadCommands();
    // What a download run takes of the window: the shop, the range, the status, the mode, the
    // options and the server links (src/download/DownloadThread.cpp).
    qlk::download::DownloadStart TakeDownloadStart();
    // The order list on the local shop's waiting orders, where a new manual order stands
    // (src/entry/Unit10Save.cpp).
    void ShowLocalShopOrders();

    // ---- download run (src/download/)
    qlk::core::DownloadRunState& Download = session_.Download;

    // ---- merge and edit context
    int OrdersChanged = 0;
    TThread*& MergeThread = session_.MergeThread;
    std::string ThreadStatusText;
    int EditRecNo = 0;
    int EditOrderId = 0;

    // ---- exit
    int QuietExit = 0;
    int SenderEdited = 0;

    // ---- print engine (print.dll)
    std::unique_ptr<TPrintEngine> PrintEngine;

    // ---- databases: ADOConnection2 = order.dba, ADOConnection1 = backup.dba
    TADOConnection* ADOConnection1 = &session_.BackupConnection();
    TADOConnection* ADOConnection2 = &session_.OrderConnection();
    // Orders list (order.dba).
    TADOQuery* ADOQuery1 = &session_.ListQuery();
    TADOQuery* ADOQuery2;  // history list (backup.dba)
    TADOQuery* ADOQuery3;  // scratch (order.dba)
    TADOQuery* ADOQuery4;  // goods of the current shop (backup.dba)
    TADOQuery* ADOQuery5;  // scratch (backup.dba)
    TADOQuery* ADOQuerya;  // shop list
    // tuser: the current shop.
    TADOTable* ADOTable1 = &session_.ShopTable();
    TDataSetDriverEh* DataSetDriverEh1 = &session_.ListDriver();
    // Order grid buffer over ADOQuery1.
    TMemTableEh* MemTableEh1 = &session_.ListBuffer();
    TDataSetDriverEh* DataSetDriverEh2;
    TMemTableEh* MemTableEh2;  // goods grid buffer over ADOQuery4
    TDataSetDriverEh* DataSetDriverEh3;
    TMemTableEh* MemTableEh3;  // history grid buffer over ADOQuery2
    TDataSource* DataSource1;  // MemTableEh1 for the order grid
    TDataSource* DataSourcea;  // the shop list for the shop selectors

    // ---- HTTP clients
    TIdHTTP* IdHTTP1 = &session_.MakerClient();
    TIdHTTP* IdHTTP2 = &session_.RouterClient();

    // ---- controls
    // Hidden base addresses of the maker's server.
    TLabel* Label61;  // http://<host>/qlkdata/qk/
    TLabel* Label65;  // http://<host>/qlkdata/
    TLabel* Label80;  // http://<host>/

    TPanel* Panel2;  // page buttons
    TSpeedButton* SpeedButton1;
    TSpeedButton* SpeedButton78;
    TSpeedButton* SpeedButton3;
    TSpeedButton* SpeedButton2;
    TSpeedButton* SpeedButton44;
    TSpeedButton* SpeedButton21;
    TSpeedButton* SpeedButton26;
    TImage* Image1;
    TImage* Image8;
    TImage* Image3;
    TImage* Image2;
    TImage* Image4;
    TImage* Image5;
    TImage* Image6;
    TImage* Image7;  // notice bell
    TSpeedButton* SpeedButton56;

    TPageControl* PageControl1;
    TTabSheet* TabSheet1;  // 订单管理
    TTabSheet* TabSheet5;  // 历史订单
    TTabSheet* TabSheet2;  // 基础设置
    TTabSheet* TabSheet6;  // 数据统计
    TTabSheet* TabSheet3;  // 功能扩展
    TTabSheet* TabSheet4;  // 帮助

    // Order page.
    TPanel* Panel1;  // tool panel
    TPanel* Panel4;
    TPanel* Panel8;  // side panel
    TPanel* Panel20;
    TPanel* Panel22;
    TPanel* Panel61;
    TPanel* Panel62;
    TScrollBox* ScrollBox1;
    TScrollBox* ScrollBox2;
    TDBLookupComboboxEh* DBLookupComboboxEh1;  // toolbar shop selector, key 用户名
    TDBLookupComboBox* DBLookupComboBox1;      // second shop selector
    TLabel* Label6;                            // 状态：
    TComboBox* ComboBox5;                      // status picker
    TSpeedButton* SpeedButton10;               // 下载
    TSpeedButton* SpeedButton70;               // download-mode arrow
    TSpeedButton* SpeedButton22;               // 查询
    TSpeedButton* SpeedButton5;                // 快递单打印
    TSpeedButton* SpeedButton13;               // 发货单打印
    TSpeedButton* SpeedButton12;               // 发货
    TSpeedButton* SpeedButton14;
    TSpeedButton* SpeedButton15;  // 快递单模板设置
    TSpeedButton* SpeedButton20;  // 发货单模板设置
    TEdit* Edit22;                // search box
    TDateTimePicker* DateTimePicker1;
    TDateTimePicker* DateTimePicker2;
    TComboBox* ComboBox1;      // start hour
    TComboBox* ComboBox2;      // start minute
    TComboBox* ComboBox3;      // end hour
    TComboBox* ComboBox4;      // end minute
    TTabControl* TabControl1;  // common express templates
    TTabControl* TabControl5;  // delivery-note tabs
    TCheckBox* CheckBox47;     // 订单自动合并
    TDBGridEh* DBGridEh1;      // order grid over MemTableEh1

    // History page.
    TDateTimePicker* DateTimePicker3;
    TDateTimePicker* DateTimePicker4;

    // Settings page.
    TRadioGroup* RadioGroup1;  // 订单下载模式
    TCheckBox* CheckBox40;
    TCheckBox* CheckBox41;
    TCheckBox* CheckBox42;
    TCheckBox* CheckBox43;
    TCheckBox* CheckBox44;
    TCheckBox* CheckBox45;
    TComboBox* ComboBox12;  // separator style
    TCheckBox* CheckBox84;
    TCheckBox* CheckBox56;  // 不同店铺分别打印寄件人信息
    TCheckBox* CheckBox48;  // 打印后提示发货
    TCheckBox* CheckBox51;
    TCheckBox* CheckBox52;
    TCheckBox* CheckBox53;
    TCheckBox* CheckBox54;
    TCheckBox* CheckBox55;
    TListBox* ListBox2;     // filter words of 规格
    TComboBox* ComboBox10;  // saved region filters
    TComboBox* ComboBox22;
    TEdit* Edit20;  // keep-days
    TUpDown* UpDown1;
    TLabel* Label21;  // 服务器名称(单机忽略):
    TEdit* Edit21;    // LAN server name
    TSpeedButton* SpeedButton62;
    TSpeedButton* SpeedButton9;   // sender 保存
    TSpeedButton* SpeedButton18;  // goods 保存 (created with the goods list)
    TEdit* Edit1;                 // sender
    TEdit* Edit2;                 // shop or company
    TEdit* Edit3;                 // detailed address
    TEdit* Edit4;                 // fixed line
    TEdit* Edit5;                 // postcode
    TEdit* Edit6;
    TEdit* Edit7;  // web address
    TEdit* Edit8;
    TEdit* Edit9;
    TEdit* Edit10;  // mobile
    TEdit* Edit11;
    TEdit* Edit12;
    TEdit* Edit19;  // shop logo
    TEdit* Edit26;  // province
    TEdit* Edit27;  // city
    TEdit* Edit28;  // district
    TEdit* Edit29;  // street
    TLabel* Label10;

    // Extension and help pages.
    TPanel* Panel38;  // feedback
    TEdit* Edit18;
    TMemo* Memo1;
    TLabel* Label37;
    TLabel* Label39;
    TSpeedButton* SpeedButton35;  // 软件升级
    TSpeedButton* SpeedButton36;  // 意见建议
    TSpeedButton* SpeedButton42;  // 提交
    TSpeedButton* SpeedButton55;  // 权限设置

    TTimer* Timer1;  // 24-hour check

    // The settings object of the handler that is working (setsave writes into it).
    TIniFile* OpenSettings = nullptr;

    // ---- package contents (src/contents/)
    TGroupBox* GroupBoxContents;            // 快递单内件信息格式
    TLabel* FilterWordsLabel;               // 规格属性过滤词：
    TEdit* Edit15;                          // filter word being entered
    TSpeedButton* SpeedButton27;            // 添加 (filter word)
    TSpeedButton* SpeedButton28;            // 删除 (filter word)
    TCheckBox* CheckBox49;                  // 合并已打印快递单
    void CheckBox40Click(TObject* sender);  // also the print-data boxes CheckBox51 .. CheckBox55
    void CheckBox41Click(TObject* sender);
    void CheckBox42Click(TObject* sender);
    void CheckBox43Click(TObject* sender);
    void CheckBox44Click(TObject* sender);
    void CheckBox45Click(TObject* sender);
    void CheckBox84Click(TObject* sender);
    void ComboBox12Select(TObject* sender);
    void SpeedButton27Click(TObject* sender);
    void SpeedButton28Click(TObject* sender);
    void ListBox2Click(TObject* sender);
    // Creates the groups "快递单内件信息格式" and "商品设置" on the settings page and the box
    // "合并已打印快递单" on the order page.
    void CreateContentsControls();
    // The group "商品设置": the goods list of the current shop and its commands.
    void CreateGoodsControls();
    // Writes the changed option groups into OpenSettings (daviz.dba when none is open).
    void setsave();
    // The options as the controls show them at this moment.
    qlk::contents::ContentsOptions ContentsOptionsShown() const;
    // The rebuild of "保存" on the goods page: saves the changed options, then rewrites 规格 (when
    // the filter words changed) and 内件信息 (when the format changed) of every row of the order
    // list, all rows in one transaction; clears both change flags. Does nothing when neither flag
    // is set.
    void RebuildListContents();
    // Starts a merge run for the OrdersChanged the caller has set: creates TMyThreadb with
    // ThreadStatusText and the progress window's line, keeps it in MergeThread and resumes it.
    // While a run is going the request waits and a new run follows when it ends.
    void StartMergeRun();
    // The start that waited for the jobs that kept it back.
    void StartWaitingMergeRun();
    // Lets a running merge finish its group, then waits for it; for the exit.
    void StopMergeRun();
    // At start: orders a killed run left marked "-" get their contents text, and the list shows it.
    void RebuildCutOffContents();
    // The merge run's window steps: what it reads of the controls, the list before its contents
    // pass and the list it leaves shown.
    qlk::contents::MergeSettings TakeMergeSettings();
    void PrepareListForContents(bool endsEditing);
    void ShowListAfterMerge();
    // After an import stored rows (src/exchange/ImportSteps.cpp): the order list in ascending
    // time order (the merge run reopens it), its time column marked ascending (always, or only
    // when it was not), the progress window closed, OrdersChanged 1 and the merge run started,
    // which leaves the count of orders imported, and `storedAlready` of the orders the order
    // file had, in the progress window, followed by `refusedValues` when the import left values
    // out and by `note` (a workbook read short).
    void FinishImport(bool alwaysMarkAscending, int ordersImported, const std::string& refusedValues = {},
                      const std::string& note = {}, const std::string& storedAlready = {});
    // Binds the order menu's four export commands and the history menu's four
    // (src/exchange/ExportCommands.cpp).
    void BindExportCommands();
    // 自动合并订单
    void N27Click(TObject* sender);

    // ---- waybill gateways and the waybill dialog's entry (src/gateways/; the two transports in
    // src/waybill/Transports.cpp)
    // Cainiao link gateway: the reply trimmed, or "" after a failed exchange, which it reports.
    std::string waybget(const std::string& providerId, const std::string& content, const std::string& messageType);
    // Express-data service: the reply trimmed, or "err" after two failed exchanges, reported once.
    std::string waybgetk(const std::string& requestData, const std::string& requestType);
    // Subscription and branch query of the current template and account; fills the waybill
    // dialog. 1 lets the caller go on, 0 means it stopped after reporting why.
    int waybserch();
    // 获取电子面单号
    void N3Click(TObject* sender);
    // Closes and reopens the shop list on the record it stood on.
    void RefreshShopList();
    void CreateWaybillGatewayControls();
    std::unique_ptr<TIdBase64Encoder> IdBase64Encoder1 = std::make_unique<TIdBase64Encoder>();
    std::string& BrandCode = session_.BrandCode;
    int HideBranchChoice = 0;
    int ShopListRecNo = 0;
    TSpeedButton* SpeedButton7 = nullptr;   // 设置电子面单
    TSpeedButton* SpeedButton32 = nullptr;  // 店铺授权管理

    // ---- waybill engine (src/waybill/): how the waybill dialog's confirm was entered (0 the
    // user, 1 one order for printing, 2 silently inside a print run) and its outcome (0 done,
    // 1 failed, 2 skipped)
    int& WaybillCallerMode = session_.WaybillCallerMode;
    int& WaybillResult = session_.WaybillResult;
    // What the waybill commands take of this window: its controls' values and the commands they
    // hand on to (src/waybill/MainWindowPart.cpp).
    qlk::waybill::MainWindowPart WaybillWindowPart();
    // 单号向下递增/递减: the ticked orders below the current row numbered from the number typed
    // into it, `direction` 1 up or -1 down (src/waybill/WaybillNumbers.cpp).
    void NumberTickedOrders(int direction);

    // ---- authorisation and browser windows (src/shops/Unit6*.cpp, Unit9*.cpp) read these;
    // null until the main window shell, the order toolbar and printing create them
    TSpeedButton* SpeedButton8 = nullptr;   // 快递单预览
    TSpeedButton* SpeedButton58 = nullptr;  // 订单录入
    TPanel* Panel3 = nullptr;               // top panel
    TPanel* Panel52 = nullptr;
    // Updates the current order's e-waybill at its provider (src/waybill/WaybillUpdate.cpp).
    void N15Click(TObject* sender);

    // ---- waybill commands of the order menus (src/waybill/WaybillNumbers.cpp, SortingMarks.cpp,
    // WaybillCancel.cpp, WaybillMenus.cpp)
    void CreateWaybillCommands();
    void N4Click(TObject* sender);   // 获取单号: the plain template's next number
    void N5Click(TObject* sender);   // 录入单号: numbers typed into the grid
    void N18Click(TObject* sender);  // 录入快递单号
    void N1Click(TObject* sender);   // 单号向下递增
    void N2Click(TObject* sender);   // 单号向下递减
    void N26Click(TObject* sender);  // 获取大头笔
    // Sets the sorting mark of the order query's current row, which the caller has in edit mode.
    void getdtb();
    void N10Click(TObject* sender);  // 取消电子面单号
    void N12Click(TObject* sender);  // 更新电子面单信息
    void N30Click(TObject* sender);  // 一单多包
    void N38Click(TObject* sender);  // 快递追踪
    void N41Click(TObject* sender);  // 快递详情-三方凭证
    // The shipping dialog's token check; nothing to check here, so it always lets the caller go on.
    int prefresh(int mode);
    void DBGridEh1KeyPress(TObject* sender, wchar_t& key);
    // Stores a number typed into the grid, with the courier, once ManualNumberPending is armed.
    void MemTableEh1AfterPost(TDataSet* dataset);
    // 1 while the next post of the grid buffer must store the row's typed waybill number.
    int ManualNumberPending = 0;

    // ---- order editing commands and the order-detail window (src/entry/OrderEditing.cpp,
    // src/contents/OrderDetail.cpp)
    // Binds the editing commands of the order menus and buttons, and makes 详单 and 复制生成新订单.
    void CreateOrderEditingCommands();
    void MenuItem3Click(TObject* sender);      // 修改订单
    void N22Click(TObject* sender);            // 拆分订单
    void N11Click(TObject* sender);            // 添加自由订单
    void SpeedButton58Click(TObject* sender);  // 订单录入
    void SpeedButton38Click(TObject* sender);  // 复制生成新订单
    void N9Click(TObject* sender);             // 删除订单
    void N6Click(TObject* sender);             // 禁止修改
    void SpeedButton17Click(TObject* sender);  // 详单
    // Fills the detail window from the grid's current order.
    void fm7show();
    // The buyer's messenger state on the detail window's icon.
    void fm7onlne();
    TSpeedButton* SpeedButton38 = nullptr;  // 复制生成新订单, on the history page

    // ---- export commands of the order and history menus (src/exchange/ExportCommands.cpp),
    // bound when the export dialog is made
    void N7Click(TObject* sender);    // 订单导出--简化
    void N25Click(TObject* sender);   // 订单导出--定制
    void N16Click(TObject* sender);   // 订单导出--快手发货
    void N13Click(TObject* sender);   // 订单导出--抖音发货
    void xls1Click(TObject* sender);  // 单号导出-标准xls
    void N34Click(TObject* sender);   // 单号导出-独立xls
    void N35Click(TObject* sender);   // 淘外订单导出-标准xls
    void xls2Click(TObject* sender);  // 淘外订单导出-独立xls

    // ---- print commands of the order page (src/printing/)
    void CreatePrintCommands();
    void SpeedButton5Click(TObject* sender);   // 快递单打印
    void SpeedButton13Click(TObject* sender);  // 发货单打印
    void SpeedButton14Click(TObject* sender);  // 发货单预览
    // The preview of the current order on a print-component template.
    void prewpt();
    // The own engine's print step of the current or ticked orders.
    void print();
    qlk::core::PrintRunState& PrintRun = session_.PrintRun;

    // ---- order-detail window's commands on the main window (src/contents/DetailCommands.cpp,
    // RevealCommands.cpp); SetPrinterA in src/printing/
    // Stores the grid's current row and moves the orders query to it.
    void SetPrinterA();
    void CreateDetailCommandControls();
    void DBGridEh1Columns2EditButtons0Click(TObject* sender);  // reveal 收件人
    void DBGridEh1Columns6EditButtons0Click(TObject* sender);  // reveal 电话
    void DBGridEh1Columns5EditButtons0Click(TObject* sender);  // reveal 地址
    void N40Click(TObject* sender);                            // 批量备注
    void N42Click(TObject* sender);                            // 批量设置总重量
    void N29Click(TObject* sender);                            // 设为已发货
    void Button6Click(TObject* sender);                        // 确定 of the batch panel
    void Button7Click(TObject* sender);                        // 取消 of the batch panel
    void SpeedButton72Click(TObject* sender);                  // × of the batch panel
    TPanel* Panel63 = nullptr;                                 // batch remark and weight
    TLabel* Label69 = nullptr;                                 // its prompt, which names the mode
    TEdit* Edit25 = nullptr;
    TButton* Button6 = nullptr;
    TButton* Button7 = nullptr;
    TSpeedButton* SpeedButton72 = nullptr;

    // ---- goods catalogue (src/contents/)
    TGroupBox* GroupBoxGoods;     // 商品设置
    TLabel* GoodsShopLabel;       // 店铺：
    TSpeedButton* SpeedButton16;  // 刷新
    TRadioButton* RadioButton1;   // 在售商品; its Tag holds the list type shown (0 on sale, 1 off shelf)
    TRadioButton* RadioButton2;   // 下架商品
    TDataSource* DataSource3;     // MemTableEh2 for the goods grid
    TDBGridEh* DBGridEh2;         // goods grid
    TSpeedButton* SpeedButton64;  // 添加商品
    TSpeedButton* SpeedButton71;  // 插入
    TSpeedButton* SpeedButton66;  // 删除
    TSpeedButton* SpeedButton69;  // 统一简称
    int GoodsEntryStage = 0;      // Enter stages after 添加商品 / 插入: 2, 1, 0
    int ReplyConvertedToUtf8 = 0;
    TDateTime GoodsRefreshTime{};
    void SpeedButton16Click(TObject* sender);
    void SpeedButton18Click(TObject* sender);
    void SpeedButton64Click(TObject* sender);
    void SpeedButton71Click(TObject* sender);
    void SpeedButton66Click(TObject* sender);
    void SpeedButton69Click(TObject* sender);
    void RadioButton1Click(TObject* sender);
    void RadioButton2Click(TObject* sender);
    void DBGridEh2KeyDown(TObject* sender, WORD& key, TShiftState shift);
    void DataSource3DataChange(TObject* sender, TField* field);
    void MemTableEh2AfterEdit(TDataSet* dataset);
    // Loads the shown goods list (the current shop and list type, rows not hidden) into the
    // catalogue query and the grid. The reload's own data change does not count as an edit.
    void ReloadGoodsList();
    // The same list, reopened after a change of the catalogue.
    void ShowGoodsList();
    // Runs one change of the catalogue in a transaction; a failure leaves the catalogue as it
    // was, tells the user and reloads the grid from the file.
    bool ChangeGoodsCatalogue(const char* what, const std::function<void()>& change);
    // 添加商品 (after the current row) and 插入 (before it).
    void AddGoodsRow(bool insertBefore);

    // ---- shops and senders (src/shops/ShopSwitch.cpp, SenderSave.cpp, ShopControls.cpp)
    // The order page's shop switch.
    void DBLookupComboboxEh1CloseUp(TObject* sender);
    // Which template tabs fit an offline (线下) account: the settings page's switch looks for
    // Cainiao and direct-courier templates, the order page's for Pinduoduo ones as well.
    enum class OfflineTabs { CainiaoOrCourier, AnyWaybill };
    // Makes the current shop's waybill account the current row of ADOTable1, selects the first
    // template tab that fits it and derives ProviderMode (no Pinduoduo pair is loaded). With
    // `startupRule` an offline account follows its Cainiao access code instead of the template.
    void SelectShopAccount(OfflineTabs offlineTabs, bool startupRule = false);
    // The tab scans of the account lookup, one bit each: for Pinduoduo, Taobao and offline accounts.
    enum AccountTabScan : unsigned { kScanPinduoduo = 1, kScanTaobao = 2, kScanOffline = 4 };
    // The account row and tab steps of SelectShopAccount with only the scans in `scans`;
    // ProviderMode stays as it is.
    void LocateShopAccount(unsigned scans, OfflineTabs offlineTabs = OfflineTabs::CainiaoOrCourier);
    void SpeedButton9Click(TObject* sender);  // sender 保存
    // Closes and reopens the account table on the record it stood on, so that what was written
    // through the shop list (a sender) is what the waybill requests and prints read.
    void RefreshAccountTable();
    void SpeedButton19Click(TObject* sender);  // 生成二维码
    void SpeedButton7Click(TObject* sender);   // 设置电子面单
    void SpeedButton32Click(TObject* sender);  // 店铺授权管理
    void CreateShopControls();
    TDBLookupComboBox* DBLookupComboBox2 = nullptr;  // the goods list's shop
    TGroupBox* GroupBoxSender = nullptr;             // 寄件信息
    TSpeedButton* SpeedButton19 = nullptr;           // 生成二维码

    // ---- account activation (src/shops/Unit6Finishers.cpp)
    // The refresh token of the Pinduoduo authorisation last completed, beside Link.PddAccessToken.
    std::string& PddRefreshToken = session_.PddRefreshToken;

private:
    template <typename T>
    T* Own(std::unique_ptr<T> object) {
        T* raw = object.get();
        owned_.push_back(std::move(object));
        return raw;
    }
    void Build();
    void CreateDataObjects();
    void CreateControls();
    void BuildCoreControls();
    // The core's controls beyond the frame (core/CoreControls.cpp).
    void BuildTopPanel();
    void BuildOrderPageShell();
    void BuildFeedbackPanel();
    void BuildHelpPage();
    void BuildSettingsShell();
    // The shell's steps (core/Shell.cpp): the page marker, the shop boxes, a view's list, the
    // unsaved-changes questions and the backup window.
    void MarkActivePage(TSpeedButton* active);
    void SelectShop(const std::string& shop);
    std::string SelectedShop() const;
    void ReopenViewList(const SqlFragment& shopClause);
    void SavePrompts(bool goods);
    void OpenBackupDialog(const char* caption, bool restore);
    // What 获取电子面单号 and 一单多包 check before the subscription query (gateways/WaybillCommands.cpp).
    bool OpenWaybillDialogHead(TObject* sender);
    // The grid's reveal buttons (contents/RevealCommands.cpp).
    void RevealIntoGrid(qlk::contents::Cipher kind);
    void ListShops(TDBLookupComboBox* selector);

    // Objects that are no components, released in reverse order of creation.
    std::vector<std::unique_ptr<TObject>> owned_;
    // A second hand-over would delete the renamed program file.
    bool handedOver_ = false;
};

extern TForm1* Form1;
