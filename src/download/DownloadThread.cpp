#include "download/DownloadThread.h"

#include <memory>
#include <tuple>

#include "contents/ContentsSettings.h"
#include "contents/MergeThread.h"
#include "core/MakerServer.h"
#include "core/PddRouter.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "download/domain/PddDownload.h"
#include "download/domain/TaobaoDownload.h"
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
    }
    void Query() override {
        OnUi([] { Form1->SpeedButton22->Click(); });
    }
    void OpenShopManagement() override {
        OnUi([] { Form1->SpeedButton32->Click(); });
    }
    void SelectShop(const std::string& user) override {
        OnUi([&] {
            TForm1& form = *Form1;
            if (!form.ADOQuerya->Locate("用户名", Variant(user), form.LocateOpts)) return;
            form.DBLookupComboboxEh1->SetKeyValue(Variant(user));
            form.ShopSess = form.ADOQuerya->FieldByName("sess")->AsString();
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
            TForm1& form = *Form1;
            form.List.TimeFilter = filters.timeFilter;
            form.List.StatusFilter = filters.statusFilter;
            form.ResetListToPlainHead();
            if (TColumnEh* time = form.DBGridEh1->Columns()->Items(3)) {
                time->SetFieldName(filters.timeField);
                time->Title()->SetCaption(filters.timeTitle);
            }
            form.ComboBox7->SetText("全部");
            // The list shows the working set until the merge run lists the orders again, so the
            // grid and the orders query stay row for row.
            form.OpenOrderList(filters.workingSet);
        });
    }
    std::function<std::string(OrderRow&)> LineContents(const std::string& shopType, const std::string& shopUser,
                                                       bool shopGoods) override {
        using namespace qlk::contents;
        ContentsOptions options;
        GoodsCatalogue catalogue;
        OnUi([&] {
            TForm1& form = *Form1;
            options = ContentsOptionsOf(form);
            if (!form.CheckBox84->Checked()) return;
            TADOQuery& goods = *form.ADOQuery4;
            if (shopGoods) {
                goods.Close();
                goods.SetSQL(SqlFragment(
                    "select id,zid,品名,简称,modi,type,modified,shop,lb from jxc_citem where type=0 and modi=1 and "
                    "lb=? and shop=?",
                    {shopType, shopUser}));
                goods.Open();
            }
            if (goods.Active()) catalogue = CatalogueOf(goods);
        });
        return [options, catalogue](OrderRow& row) {
            ContentsLine line;
            line.tid = row.Text("tid");
            line.numIid = row.Text("num_iid");
            line.name = row.Text("品名");
            line.spec = row.Text("规格");
            line.properties = row.Text("properties");
            line.code = row.Text("商家编码");
            line.quantity = row.Text("数量");
            line.orderno = static_cast<int>(row.Number("orderno"));
            line.ordercount = static_cast<int>(row.Number("ordercount"));
            line.gid = static_cast<int>(row.Number("gid"));
            line.refunded = !row.Text("退款").empty();
            line.contents = row.Text("内件信息");
            const GoodsEntry* found = options.shortNames ? FindGoods(catalogue, GoodsKeyOf(line)) : nullptr;
            const ComposedLine composed = ComposeLine(line, found, options);
            if (found) row.Set("品名", composed.name);
            row.Set("规格", composed.spec);
            return composed.contents;
        };
    }
    void WriteShop(const std::string& user, const std::map<std::string, Variant>& columns) override {
        OnUi([&] {
            TForm1& form = *Form1;
            TDataSet& shops = *form.ADOQuerya;
            if (!shops.Locate("用户名", Variant(user), form.LocateOpts))
                throw EDatabaseError("the shop being downloaded is gone from the shop list");
            shops.Edit();
            for (const auto& [column, value] : columns) shops.FieldByName(column)->SetValue(value);
            shops.Post();
            // The current account's copy of the shop table reads the new values too.
            TDataSet& account = *form.ADOTable1;
            if (account.Active() && !account.IsEmpty()) {
                const std::string accountUser = account.FieldByName("用户名")->AsString();
                account.Close();
                account.Open();
                account.Locate("用户名", Variant(accountUser), form.LocateOpts);
            }
        });
    }
    void StartMerge(const std::string& messageAfter) override {
        OnUi([&] {
            TForm1& form = *Form1;
            form.OrdersChanged = 1;
            qlk::contents::StartMergeRun(form);
            if (messageAfter.empty() || !form.MergeThread) return;
            // The merge closes the progress window at its end; the run's message comes back then.
            form.MergeThread->OnTerminate = [previous = form.MergeThread->OnTerminate, messageAfter](TObject* s) {
                if (previous) previous(s);
                if (!Form14) return;
                if (!Form14->Visible()) Form14->Show();
                Form14->Finish(messageAfter);
            };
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

private:
    void OnUi(const std::function<void()>& step) { thread_.Synchronize(step); }
    int Read(const std::function<int()>& read) {
        int value = 0;
        OnUi([&] { value = read(); });
        return value;
    }

    TMyThreada& thread_;
    std::int64_t clockBase_;
};

}  // namespace

struct TMyThreada::Taken {
    DownloadSettings settings;
    qlk::core::MakerServerLink maker;
    std::int64_t clockBase = 0;
    // The router: the deployment's pair A, the shop switch's token and the window client's settings.
    qlk::core::PddApplication router;
    TIdHTTPSettings routerClient;
};

TMyThreada::TMyThreada(bool createSuspended, std::string statusText, TLabel* progressLabel)
    : TThread(createSuspended),
      ProgressLabel(progressLabel),
      StatusText(std::move(statusText)),
      taken_(std::make_unique<Taken>()) {
    using namespace qlk::download;
    TForm1& form = *Form1;
    DownloadSettings& s = taken_->settings;
    TDataSet& shop = *form.ADOQuerya;
    if (shop.Active() && !shop.IsEmpty()) {
        s.shopUser = shop.FieldByName("用户名")->AsString();
        s.shopType = shop.FieldByName("type")->AsString();
        s.shopLb = shop.FieldByName("lb")->AsString();
    }
    s.selector = form.DBLookupComboboxEh1->Text();
    s.status = {form.ComboBox5->ItemIndex(), form.ComboBox5->Text()};
    s.rangeStart = RangeText(form.DateTimePicker1->Date(), form.ComboBox1->Text(), form.ComboBox2->Text(), false);
    s.rangeEnd = RangeText(form.DateTimePicker2->Date(), form.ComboBox3->Text(), form.ComboBox4->Text(), true);
    s.downloadMode = form.Download.DownloadMode;
    s.userAti = form.UserAti;
    s.shortNames = form.CheckBox84->Checked();
    s.autoMerge = form.CheckBox47->Checked();
    s.orderFile = form.ADOConnection2->DatabaseFile();
    taken_->maker = qlk::core::TakeMakerServerLink(form);
    taken_->clockBase = form.Link.ServerClockBase;
    // The deployment's pair A whatever pair the window holds; the deployment's router before any
    // shop switch set one.
    taken_->router = form.Link.Pdd();
    std::tie(taken_->router.clientId, taken_->router.clientSecret) = TForm1::PddPairValues(TForm1::PddPair::A);
    if (taken_->router.gatewayUrl.empty()) taken_->router.gatewayUrl = qlk::core::PddRouterUrl();
    taken_->routerClient = form.IdHTTP2->Settings();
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
            host.ShowFinalProgress(kRunFailed);
        } catch (const std::exception& shown) {
            qlk::os::LogSwallowed("the download run's failure message", shown);
        }
    }
}

namespace qlk::download {

namespace {

// The run before the current one, ended; let go when the next starts.
std::unique_ptr<TThread>& EndedRun() {
    static std::unique_ptr<TThread> run;
    return run;
}

}  // namespace

bool DownloadRunning(const TForm1& form) {
    return form.Download.DownloadThread && !form.Download.DownloadThread->Finished();
}

void StartDownloadRun(TForm1& form) {
    EndedRun().reset(form.Download.DownloadThread);
    form.Download.DownloadThread = new TMyThreada(true, form.ThreadStatusText, Form14->Label1);
    form.Download.DownloadThread->Resume();
}

void StopDownloadRun(TForm1& form) {
    if (auto* running = dynamic_cast<TMyThreada*>(form.Download.DownloadThread)) {
        running->Stop();
        try {
            running->WaitFor();
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("waiting for the download run at the exit", e);
        }
    }
    delete form.Download.DownloadThread;
    form.Download.DownloadThread = nullptr;
    EndedRun().reset();
}

}  // namespace qlk::download
