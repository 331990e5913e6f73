#include "download/DownloadThread.h"

#include <memory>
#include <tuple>

#include "contents/MergeThread.h"
#include "contents/domain/GoodsTable.h"
#include "contents/domain/ListContents.h"
#include "core/MakerServer.h"
#include "core/OrderJobs.h"
#include "core/PddRouter.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "download/domain/PddDownload.h"
#include "download/domain/TaobaoDownload.h"
#include "platform/data/KnownData.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/text/Gbk.h"

using qlk::download::DownloadSettings;
using qlk::download::ListFilters;
using qlk::download::OrderRow;

namespace {

// The window's side of a run: every step on the UI thread, through the thread's Synchronize.
class WindowHost : public qlk::download::DownloadHost {
public:
    WindowHost(TMyThreada& thread, std::int64_t clockBase) : thread_(thread), clockBase_(clockBase) {}

    void ShowProgress(const std::string& text) override {
        thread_.ProgressText = text;
        thread_.ShowProgress();
    }
    void ShowFinalProgress(const std::string& text) override {
        thread_.ProgressText = text;
        thread_.ShowFinalProgress();
    }
    void HideProgress() override {
        OnUi([] { Form14->Hide(); });
    }
    void QueryAll() override {
        OnUi([] {
            Form1->ComboBox7->SetText("全部");
            Form1->SpeedButton22->Click();
        });
        listBehind_ = false;
    }
    void Query() override {
        OnUi([] { Form1->SpeedButton22->Click(); });
        listBehind_ = false;
    }
    void OpenShopManagement() override {
        OnUi([] {
            Form1->SpeedButton32->Click();
            // The box with the reason stays in front of the window it sends the user to: both keep
            // themselves above the others, and the one shown last would hide it and its OK.
            if (Form14->Visible()) Form14->BringToFront();
        });
    }
    void SelectShop(const std::string& user) override {
        OnUi([&] {
            TDataSet& shops = *Form1->ADOQuerya;
            if (!shops.Locate("用户名", Variant(user), Form1->LocateOpts)) return;
            Form1->DBLookupComboboxEh1->SetKeyValue(Variant(user));
            Form1->ShopSess = shops.FieldByName("sess")->AsString();
        });
    }
    void SetDownloadButton(bool refresh, bool hint) override {
        OnUi([&] {
            Form1->SpeedButton10->SetCaption(refresh ? "刷新" : "下载");
            if (hint) Form1->SpeedButton10->SetHint(refresh ? "订单同步刷新" : "订单同步下载");
        });
    }
    void ApplyListFilters(const ListFilters& filters) override {
        OnUi([&] {
            Form1->List.TimeFilter = filters.timeFilter;
            Form1->List.StatusFilter = filters.statusFilter;
            Form1->ResetListToPlainHead();
            if (TColumnEh* time = Form1->DBGridEh1->Columns()->Items(3)) {
                time->SetFieldName(filters.timeField);
                time->Title()->SetCaption(filters.timeTitle);
            }
            Form1->ComboBox7->SetText("全部");
        });
        // The run looks its orders up in the file itself: the list keeps its rows, those of the
        // user's tab, until the merge run lists the orders again.
        listBehind_ = true;
    }
    std::function<std::string(OrderRow&)> LineContents(const std::string& shopType, const std::string& shopUser,
                                                       bool shopGoods) override {
        using namespace qlk::contents;
        OnUi([&] {
            options_ = Form1->ContentsOptionsShown();
            catalogue_ = GoodsCatalogue();
            if (!options_.shortNames) return;
            TADOQuery& goods = *Form1->ADOQuery4;
            if (shopGoods) {
                goods.Close();
                goods.SetSQL(GoodsListStatement(GoodsShop{shopUser, shopType}, 0, false));
                goods.Open();
            }
            if (goods.Active()) catalogue_ = CatalogueOf(goods);
        });
        return [options = options_, catalogue = catalogue_](OrderRow& row) {
            return ComposeRowLine(row, options, catalogue);
        };
    }
    std::function<std::string(const std::vector<OrderRow>&)> OrderContents() override {
        using namespace qlk::contents;
        return [options = options_, catalogue = catalogue_](const std::vector<OrderRow>& rows) {
            return ComposeOrderText(rows, options, catalogue);
        };
    }
    void WriteShop(const std::string& user, const std::map<std::string, Variant>& columns) override {
        OnUi([&] {
            TDataSet& shops = *Form1->ADOQuerya;
            if (!shops.Locate("用户名", Variant(user), Form1->LocateOpts))
                throw EDatabaseError("the shop being downloaded is gone from the shop list");
            shops.Edit();
            for (const auto& [column, value] : columns) shops.FieldByName(column)->SetValue(value);
            shops.Post();
            // The current account's copy of the shop table reads the new values too.
            TDataSet& account = *Form1->ADOTable1;
            if (account.Active() && !account.IsEmpty()) {
                const std::string accountUser = account.FieldByName("用户名")->AsString();
                account.Close();
                account.Open();
                account.Locate("用户名", Variant(accountUser), Form1->LocateOpts);
            }
        });
    }
    void StartMerge(const std::string& messageAfter) override {
        // The merge run lists the orders again at its end.
        listBehind_ = false;
        OnUi([&] {
            const std::uint64_t turn = qlk::core::DataTurn();
            // The store is done: the merge it asks for does not wait for the rest of the run.
            qlk::download::EndDownloadTurn();
            // What it stored went with data another program's restore has replaced: the seller is
            // told of the switch instead.
            if (qlk::core::SwitchedSince(turn)) return;
            Form1->OrdersChanged = 1;
            // The merge closes the progress window at its end, with the run's message in it.
            qlk::contents::AskOfNextMerge({.closingText = messageAfter});
            Form1->StartMergeRun();
        });
    }
    int FullDownloadStart() override {
        return Read([] { return Form1->Download.FullDownloadStart; });
    }
    void SetFullDownloadStart(int value) override {
        OnUi([value] { Form1->Download.FullDownloadStart = value; });
    }
    int FullDownload() override {
        return Read([] { return Form1->Download.FullDownload; });
    }
    void SetFullDownload(int value) override {
        OnUi([value] { Form1->Download.FullDownload = value; });
    }
    std::int64_t ServerSeconds() override { return static_cast<std::int64_t>(GetTickCount64() / 1000) + clockBase_; }
    bool Stopping() override { return thread_.Stopping(); }

    // A run that ended without the merge run (refused, failed, stopped by an error) lists the
    // orders under the statement it gave the list.
    void ShowListedOrders() {
        if (!listBehind_ || Stopping()) return;
        listBehind_ = false;
        OnUi([] { Form1->OpenOrderList(Form1->List.OrderSql + Form1->List.OrderBy); });
    }

private:
    void OnUi(const std::function<void()>& step) { thread_.Synchronize(step); }
    int Read(const std::function<int()>& read) {
        int value = 0;
        OnUi([&] { value = read(); });
        return value;
    }

    TMyThreada& thread_;
    std::int64_t clockBase_;
    // The list's statement was changed and its rows not read again.
    bool listBehind_ = false;
    // What the line builder was taken with: the order composer takes the same.
    qlk::contents::ContentsOptions options_;
    qlk::contents::GoodsCatalogue catalogue_;
};

}  // namespace

TMyThreada::TMyThreada(bool createSuspended, std::string statusText, TLabel* progressLabel,
                       qlk::download::DownloadStart start)
    : TThread(createSuspended),
      ProgressLabel(progressLabel),
      StatusText(std::move(statusText)),
      taken_(std::make_unique<qlk::download::DownloadStart>(std::move(start))) {}

qlk::download::DownloadStart TForm1::TakeDownloadStart() {
    using namespace qlk::download;
    DownloadStart start;
    DownloadSettings& s = start.settings;
    TDataSet& shop = *ADOQuerya;
    if (shop.Active() && !shop.IsEmpty()) {
        s.shopUser = shop.FieldByName("用户名")->AsString();
        s.shopType = shop.FieldByName("type")->AsString();
        s.shopLb = shop.FieldByName("lb")->AsString();
    }
    s.selector = DBLookupComboboxEh1->Text();
    s.status = {ComboBox5->ItemIndex(), ComboBox5->Text()};
    s.rangeStart = RangeText(DateTimePicker1->Date(), ComboBox1->Text(), ComboBox2->Text(), false);
    s.rangeEnd = RangeText(DateTimePicker2->Date(), ComboBox3->Text(), ComboBox4->Text(), true);
    s.downloadMode = Download.DownloadMode;
    s.userAti = UserAti;
    s.shortNames = CheckBox84->Checked();
    s.autoMerge = CheckBox47->Checked();
    s.orderFile = ADOConnection2->DatabaseFile();
    start.maker = TakeMakerServerLink();
    start.clockBase = Link.ServerClockBase;
    // The deployment's pair A whatever pair the window holds; the deployment's router before any
    // shop switch set one.
    start.router = Link.Pdd();
    std::tie(start.router.clientId, start.router.clientSecret) = PddPairValues(PddPair::A);
    if (start.router.gatewayUrl.empty()) start.router.gatewayUrl = qlk::core::PddRouterUrl();
    start.routerClient = IdHTTP2->Settings();
    return start;
}

TMyThreada::~TMyThreada() = default;

void TMyThreada::ShowProgress() {
    Synchronize([this] { Form14->Progress(ProgressText); });
}

void TMyThreada::ShowFinalProgress() {
    Synchronize([this] { Form14->Finish(ProgressText); });
}

void TMyThreada::Execute() {
    using namespace qlk::download;
    qlk::os::SetThreadName("download");
    WindowHost host(*this, taken_->clockBase);
    try {
        const std::string& type = taken_->settings.shopType;
        if (type == "TB" || type == "TM") {
            qlk::core::MakerServerClient maker(taken_->maker);
            ServicePost post = [&maker](const std::string& path, const std::string& body) {
                std::string bytes;
                try {
                    bytes =
                        qlk::core::PostAsHttp10(maker.Client(), maker.Link().dataBase + path, qlk::gbk::FromUtf8(body));
                } catch (const std::exception& e) {
                    throw ERequestFailed(e.what());
                }
                return ServiceReply{Trim(qlk::core::ReplyText(bytes)), qlk::gbk::IsValidUtf8(bytes)};
            };
            TaobaoDownload(taken_->settings, host, post).Run();
        } else if (type == "PIN_DUO_DUO") {
            qlk::core::PddApplication app = taken_->router;
            TIdHTTP client;
            client.SetSettings(taken_->routerClient);
            RouterPost post = [&](const std::string& method, const std::vector<RouterParam>& params,
                                  const std::string& token) {
                std::vector<qlk::core::PddParam> pairs;
                for (const RouterParam& p : params) pairs.push_back({p.key, p.value, p.escapePlus});
                app.accessToken = token;
                const qlk::core::PddRouterCall call =
                    qlk::core::BuildPddRouterCall(app, method, pairs, host.ServerSeconds() - 28800);
                try {
                    return ServiceReply{qlk::core::SendPddRouterCall(client, app.gatewayUrl, call), true};
                } catch (const std::exception& e) {
                    throw ERequestFailed(e.what());
                }
            };
            PddDownload(taken_->settings, taken_->router.accessToken, host, post).Run();
        }
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("download run", e);
        try {
            // Data switched under the run: the take of the new data says what happened.
            if (dynamic_cast<const EDataSwitched*>(&e))
                host.HideProgress();
            else
                host.ShowFinalProgress(kRunFailed);
        } catch (const std::exception& shown) {
            qlk::os::LogSwallowed("the download run's failure message", shown);
        }
    }
    try {
        host.ShowListedOrders();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("the order list after the download run", e);
    }
}

namespace qlk::download {

namespace {

// The run before the current one, ended; let go when the next starts.
std::unique_ptr<TThread>& EndedRun() {
    static std::unique_ptr<TThread> run;
    return run;
}

// The run's turn among the jobs that write orders, from its start to the merge it asks for or
// its end.
qlk::core::OrderWriters::Hold& Turn() {
    static qlk::core::OrderWriters::Hold turn;
    return turn;
}

}  // namespace

bool DownloadRunning(const TThread* run) { return run && !run->Finished(); }

void StartDownloadRun(TThread*& run, const std::string& statusText, DownloadStart start) {
    EndedRun().reset(run);
    Turn() = Form1->RunSession().Writers.TryBegin(qlk::core::OrderJob::Download);
    qlk::contents::OweMergeBeforeWriting();
    run = new TMyThreada(true, statusText, Form14->Label1, std::move(start));
    run->OnTerminate = [](TObject*) { EndDownloadTurn(); };
    run->Resume();
}

void EndDownloadTurn() { Turn().Release(); }

void StopDownloadRun(TThread*& run) {
    if (auto* running = dynamic_cast<TMyThreada*>(run)) {
        running->Stop();
        try {
            running->WaitFor();
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("waiting for the download run at the exit", e);
        }
    }
    delete run;
    run = nullptr;
    EndedRun().reset();
    EndDownloadTurn();
}

}  // namespace qlk::download
