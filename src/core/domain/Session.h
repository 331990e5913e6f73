#pragma once
// The state of one run of the program that is not a control: the two databases, the link to the
// servers, the program folder, the current shop and account, the order list's statement and the
// download, merge, waybill and print runs. The program creates one and hands it to the main window;
// rules that need several of these pieces take the session instead of the window.
#include <cstdint>
#include <memory>
#include <string>

#include "core/domain/OrderListStatement.h"
#include "core/domain/OrderWriters.h"
#include "core/domain/ServerLink.h"
#include "platform/data/ADO.h"
#include "platform/data/KnownData.h"
#include "platform/data/MemTableEh.h"
#include "platform/data/SqlFragment.h"
#include "platform/net/IdHTTP.h"
#include "platform/os/LifeLock.h"

class TThread;

namespace qlk::core {

// The flags the list controls and the downloads share, all full at start so the first download of
// each shop takes the whole range.
struct DownloadRunState {
    int DownloadMode = 1;       // 订单下载模式 index - 1: -1 普通抓取, 0 普通接口, 1 极速接口
    int FullDownloadStart = 1;  // the next download of a shop takes the user's whole range
    int FullDownload = 1;       // the shop in hand is downloaded whole (下载), not refreshed (刷新)
    int FilterChanged = 0;      // the range or status changed since the last 查询
    // The run going on, or the last one.
    TThread* DownloadThread = nullptr;
};

// What the print commands keep between a command and the dialog that prints for it.
struct PrintRunState {
    // 0 express waybills, 1 delivery notes, 2 the stock-up list.
    int PrintKind = 0;
    // The automatic second press after a failed subscription query, once per program run.
    bool SubscriptionRetryUsed = false;
    // The day's print serial ([secna] pnumb).
    int PrintSerial = 0;
    // The id of the print task sent last in this run.
    std::int64_t LastPrintTaskId = 0;
};

class Session {
public:
    Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // order.dba, the working store.
    TADOConnection& OrderConnection() { return *orderConnection_; }
    // backup.dba, the archive.
    TADOConnection& BackupConnection() { return *backupConnection_; }
    // The order list's query on order.dba and the grid's buffer over it.
    TADOQuery& ListQuery() { return *listQuery_; }
    TDataSetDriverEh& ListDriver() { return *listDriver_; }
    TMemTableEh& ListBuffer() { return *listBuffer_; }
    // tuser on order.dba, standing on the current shop's waybill account.
    TADOTable& ShopTable() { return *shopTable_; }
    // The HTTP clients of the maker's server and of the Pinduoduo router.
    TIdHTTP& MakerClient() { return *makerClient_; }
    TIdHTTP& RouterClient() { return *routerClient_; }

    // The program folder with the trailing delimiter, and the machine's device code.
    std::string AppDir;
    std::string DeviceCode;

    ServerLink Link;

    // ---- current shop and waybill account
    std::string ShopSess;
    int ProviderMode = 0;
    std::string LastPlatformShop;
    std::string UserAti;
    // The brand code of the account's chosen branch, which the requests of some couriers name.
    std::string BrandCode;
    // The refresh token of the Pinduoduo authorisation last completed, beside Link.PddAccessToken.
    std::string PddRefreshToken;

    // ---- the order list's statement and the history page's time condition
    OrderListStatement List;
    std::string QuickSearchText;
    SqlFragment HistoryTimeClause;

    // ---- start-up: a working file that could not be opened or written, and the hand-over to the
    // updater, each ends the run
    int DbOpenFailed = 0;
    int UpdaterStarted = 0;

    // ---- the data this run works on
    // Takes the run's place on the data of the order file's folder: its life lock there, held
    // until the run ends, by which other programs (a restore) know it runs.
    void TakePlaceOnData();
    // Knows the data as the order file holds it now, so that no connection of the run writes into
    // data switched under it (qlk::data::KnownData); none before.
    void KnowData();
    // Knows the archive's data likewise, once it is connected.
    void KnowArchive();
    // Whether a file the run knows was switched under it; raises where a stamp cannot be read.
    bool DataSwitched();
    // Takes the data as the files hold it now, once the run has let go of what it read before.
    void AcceptData();
    // How many switches of the data the run has taken: a job that began on one and ends on another
    // stored into data that is no longer there.
    std::uint64_t DataTurn() const { return dataTurn_; }
    // Reads the order list again, where the grid stands.
    void ReadListAgain();

    // ---- runs
    // Which jobs that write orders run, and which may start beside them.
    OrderWriters Writers;
    DownloadRunState Download;
    TThread* MergeThread = nullptr;
    // How the waybill dialog's confirm was entered (0 the user, 1 one order for printing, 2 silently
    // inside a print run) and its outcome (0 done, 1 failed, 2 skipped).
    int WaybillCallerMode = 0;
    int WaybillResult = 0;
    PrintRunState PrintRun;
    // "<id>.rmf" of the own template last designed, previewed or printed.
    std::string TemplateFile;
    // 1 while a waybill preview started from the template window keeps its template.
    int TemplatePreview = 0;

private:
    std::unique_ptr<TADOConnection> orderConnection_ = std::make_unique<TADOConnection>();
    std::unique_ptr<TADOConnection> backupConnection_ = std::make_unique<TADOConnection>();
    std::unique_ptr<TIdHTTP> makerClient_ = std::make_unique<TIdHTTP>();
    std::unique_ptr<TIdHTTP> routerClient_ = std::make_unique<TIdHTTP>();
    // Let go before the connections they run on.
    std::unique_ptr<TADOQuery> listQuery_ = std::make_unique<TADOQuery>();
    std::unique_ptr<TADOTable> shopTable_ = std::make_unique<TADOTable>();
    std::unique_ptr<TDataSetDriverEh> listDriver_ = std::make_unique<TDataSetDriverEh>();
    std::unique_ptr<TMemTableEh> listBuffer_ = std::make_unique<TMemTableEh>();
    // Let go before the connection it reads through.
    std::unique_ptr<qlk::data::KnownData> knownData_, knownArchive_;
    std::uint64_t dataTurn_ = 0;
    std::shared_ptr<const qlk::os::LifeLock> placeOnData_;
};

}  // namespace qlk::core
