#include "waybill/domain/NumberStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "core/domain/Station.h"
#include "orders/domain/OrderStore.h"
#include "platform/data/ADO.h"
#include "platform/data/KnownData.h"
#include "platform/data/SqliteStatement.h"
#include "platform/os/Files.h"
#include "platform/os/LifeLock.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/text/PackageManifest.h"
#include "platform/text/SysUtils.h"
#include "waybill/domain/NumberHolders.h"
#include "waybill/domain/WaybillReply.h"

namespace qlk::waybill {

namespace {

using Rows = std::vector<std::vector<Variant>>;

Rows Select(TADOConnection& db, const std::string& sql, const std::vector<Variant>& params) {
    qlk::data::CachedStatement statement = db.Prepared(sql);
    for (std::size_t i = 0; i < params.size(); ++i) statement->Bind(static_cast<int>(i) + 1, params[i]);
    Rows rows;
    while (statement->Step()) {
        std::vector<Variant> row;
        for (int c = 0; c < statement->ColumnCount(); ++c) row.push_back(statement->Column(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

bool IsBusy(const std::exception& e) {
    const std::string what = e.what();
    return what.find("locked") != std::string::npos || what.find("busy") != std::string::npos;
}

// The numbers an order's 快递单号 holds, separated by blanks.
bool Holds(const std::string& numbers, const std::string& number) {
    std::istringstream in(numbers);
    std::string one;
    while (in >> one)
        if (one == number) return true;
    return false;
}

// Whether every number of `held` stays among `numbers`: a further parcel's numbers keep the earlier ones.
bool HoldsAll(const std::string& numbers, const std::string& held) {
    std::istringstream in(held);
    std::string one;
    while (in >> one)
        if (!Holds(numbers, one)) return false;
    return true;
}

std::string Field(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

std::string Line(const IssuedNumber& n) {
    return std::to_string(n.orderId) + '\t' + Field(n.tradeNo) + '\t' + std::to_string(n.provider) + '\t' +
           Field(n.templateName) + '\t' + Field(n.number) + '\t' + Field(n.time) + '\t' + Field(n.previous) + '\t' +
           (n.appended ? "1" : "0") + '\t' + Field(n.recipient) + '\t' + (n.stamp ? std::to_string(*n.stamp) : "") +
           '\n';
}

std::vector<IssuedNumber> ParseLines(const std::string& text) {
    std::vector<IssuedNumber> entries;
    std::size_t start = 0;
    // A line cut off by a kill has no end of line and is not an entry. A line ends at its last
    // cell: blanks after it are the rest of a room the line did not fill.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::vector<std::string> cells;
        std::string line = text.substr(start, end - start);
        line.erase(line.find_last_not_of(' ') + 1);
        std::istringstream in(line);
        for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
        if (cells.size() < 8) continue;
        try {
            IssuedNumber n{std::stoll(cells[0]), cells[1], std::stoi(cells[2]), cells[3], cells[4], cells[5], cells[6],
                           cells[7] == "1"};
            // A line of an older version ends here; an unset stamp leaves no cell of its own.
            if (cells.size() > 8) n.recipient = cells[8];
            if (cells.size() > 9 && !cells[9].empty()) n.stamp = static_cast<std::int32_t>(std::stol(cells[9]));
            entries.push_back(std::move(n));
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("waybill number journal: an unreadable line", e);
        }
    }
    return entries;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[8192];
    off_t at = 0;
    for (ssize_t got; (got = ::pread(fd, buffer, sizeof buffer, at)) > 0; at += got) text.append(buffer, got);
    return text;
}

}  // namespace

// ---- the life locks of ended programs

namespace {

bool IsLifeLock(const std::filesystem::path& file) {
    return file.filename().string().rfind("qlk-live-", 0) == 0 && file.extension() == ".lock";
}

// A lock file that a kill left under its staged name, before it took the lock's.
bool IsStagedLifeLock(const std::filesystem::path& file) {
    return file.filename().string().rfind("qlk-live-", 0) == 0 && file.extension() == ".new";
}

}  // namespace

void RemoveEndedLives(TADOConnection& orders) {
    const std::filesystem::path folder = orders.DatabaseFile().parent_path();
    std::set<std::filesystem::path> named;
    for (const char* stations :
         {"select distinct station from waybill_claim", "select distinct station from import_journal"}) {
        try {
            for (const auto& row : Select(orders, stations, {}))
                named.insert(Station::LifeFile(row[0].ToString(), folder));
        } catch (const std::exception& e) {
            // Without the stations named, none is known to be forgotten.
            qlk::os::LogSwallowed("life locks of ended programs left in place", e);
            return;
        }
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!IsStagedLifeLock(entry.path()) && (!IsLifeLock(entry.path()) || named.contains(entry.path()))) continue;
        if (qlk::os::LifeOfFileThere(entry.path()) != qlk::os::LifeState::Free) continue;
        // A lock that names its program goes once that program is proven ended: another machine's
        // lock that looks free here may be held there, by a program that runs.
        if (const auto found = qlk::os::ReadLifeLockFile(entry.path());
            found && Station::LifeFile(found->note, folder) == entry.path() &&
            !Station::Ended(found->note, folder, found->identity))
            continue;
        std::error_code removal;
        std::filesystem::remove(entry.path(), removal);
        if (removal)
            qlk::os::Log("life lock " + entry.path().string() +
                         " of an ended program not removed: " + removal.message());
    }
}

// ---- the order a number was asked for

namespace {

const char* const kRecipientColumns[] = {"姓名", "手机", "省", "城市", "区"};
constexpr std::size_t kRecipientKeyLength = 16;

}  // namespace

std::string RecipientKey(const std::function<std::string(const char* column)>& text) {
    std::string joined;
    for (const char* column : kRecipientColumns) joined += Trim(text(column)) + '\x1f';
    return qlk::secure::Sha256Hex(joined).substr(0, kRecipientKeyLength);
}

std::string StoredRecipientKey(TADOConnection& db, long long orderId) {
    std::string sql = "select 1";
    for (const char* column : kRecipientColumns) sql += std::string(",coalesce(") + column + ",'')";
    const Rows order = Select(db, sql + " from shou where id=?", {Variant(orderId)});
    if (order.empty()) return {};
    int at = 1;
    return RecipientKey([&](const char*) { return order[0][at++].ToString(); });
}

IssuedOrder OrderOfIssued(TADOConnection& db, const IssuedNumber& issued) {
    const Rows order = Select(db, "select coalesce(订单号,'') from shou where id=?", {Variant(issued.orderId)});
    if (order.empty()) return IssuedOrder::Gone;
    if (issued.stamp && *issued.stamp != qlk::data::StampOf(db)) return IssuedOrder::Other;
    if (order[0][0].ToString() != issued.tradeNo) return IssuedOrder::Other;
    if (!issued.recipient.empty() && StoredRecipientKey(db, issued.orderId) != issued.recipient)
        return IssuedOrder::Other;
    return IssuedOrder::Same;
}

std::string ReasonCode(KeptReason reason) {
    switch (reason) {
    case KeptReason::Pending: return "pending";
    case KeptReason::Numbered: return "numbered";
    case KeptReason::Gone: return "gone";
    case KeptReason::Parcel: return "parcel";
    case KeptReason::Replaced: return "replaced";
    case KeptReason::Duplicate: return "duplicate";
    case KeptReason::Retired: return "retired";
    }
    return "pending";
}

std::string ReasonText(KeptReason reason) {
    switch (reason) {
    case KeptReason::Pending: return "尚未写入订单";
    case KeptReason::Numbered: return "订单已有其它单号（可能已由其他电脑获取）";
    case KeptReason::Gone: return "订单已被删除";
    case KeptReason::Parcel: return "订单为一单多包，单号未写入订单";
    case KeptReason::Replaced: return "订单改用了新单号，此单号未再使用";
    case KeptReason::Duplicate: return "此单号已用于其它订单，同一单号不能用于两个订单";
    case KeptReason::Retired: return "取号的订单已不在现在的订单数据中（订单数据已恢复或订单已更换）";
    }
    return {};
}

std::string KeptText(const KeptNumber& kept) {
    if (kept.reason != KeptReason::Duplicate || kept.holders.empty()) return ReasonText(kept.reason);
    return "此单号已用于订单" + kept.holders + "，同一单号不能用于两个订单";
}

std::string RetiredNumbersText(const std::vector<KeptNumber>& kept) {
    std::vector<std::pair<std::string, int>> couriers;
    int count = 0;
    for (const KeptNumber& k : kept) {
        if (k.reason != KeptReason::Retired) continue;
        ++count;
        const std::string courier = k.issued.templateName.empty() ? "未知快递" : k.issued.templateName;
        auto found = std::find_if(couriers.begin(), couriers.end(), [&](const auto& c) { return c.first == courier; });
        if (found == couriers.end())
            couriers.emplace_back(courier, 1);
        else
            ++found->second;
    }
    if (count == 0) return {};
    std::string named;
    for (const auto& [courier, n] : couriers) named += (named.empty() ? "" : "、") + courier + std::to_string(n) + "个";
    return "有" + std::to_string(count) + "个已获取的单号（" + named +
           "）是为订单数据恢复或更换之前的订单获取的，没有写入任何订单，已保存在取号记录中。"
           "如不再使用，请到快递公司取消这些单号。";
}

// ---- the store

namespace {

std::chrono::milliseconds& DefaultPatience() {
    static std::chrono::milliseconds patience = std::chrono::minutes(2);
    return patience;
}

}  // namespace

NumberStore::NumberStore(TADOConnection& db, std::string station, std::function<TDateTime()> now)
    : db_(db),
      station_(std::move(station)),
      folder_(db.DatabaseFile().parent_path()),
      life_(Station::HoldLife(station_, folder_)),
      now_(std::move(now)),
      patience_(DefaultPatience()) {}

std::chrono::milliseconds NumberStore::SetDefaultPatience(std::chrono::milliseconds patience) {
    return std::exchange(DefaultPatience(), patience);
}

std::string NumberStore::NowText() const { return DateTimeToText(now_()); }

void NumberStore::InTransaction(const std::function<void()>& work) {
    const auto giveUp = std::chrono::steady_clock::now() + patience_;
    for (;;) {
        try {
            db_.BeginTrans();
            work();
            db_.CommitTrans();
            return;
        } catch (const std::exception& e) {
            if (db_.InTransaction()) {
                try {
                    db_.RollbackTrans();
                } catch (const std::exception& rollback) {
                    qlk::os::LogSwallowed("waybill numbers: rollback", rollback);
                }
            }
            if (!IsBusy(e) || std::chrono::steady_clock::now() >= giveUp) throw;
            qlk::os::LogSwallowed("waybill numbers: the order file is busy, trying again", e);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

ClaimResult NumberStore::Claim(long long orderId, const std::string& expected, const IssuedNumber* readAs) {
    db_.Execute("delete from waybill_claim where order_id=? and station=?", {Variant(orderId), Variant(station_)});
    const Rows order = Select(db_, "select coalesce(快递单号,'') from shou where id=?", {Variant(orderId)});
    if (order.empty()) return ClaimResult::Gone;
    if (readAs && OrderOfIssued(db_, *readAs) == IssuedOrder::Other) return ClaimResult::Other;
    if (order[0][0].ToString() != expected) return ClaimResult::Numbered;
    const Rows held =
        Select(db_, "select station, coalesce(life_lock,'') from waybill_claim where order_id=?", {Variant(orderId)});
    if (!held.empty()) {
        if (!Station::Ended(held[0][0].ToString(), folder_, held[0][1].ToString())) return ClaimResult::HeldElsewhere;
        db_.Execute("delete from waybill_claim where order_id=?", {Variant(orderId)});
    }
    db_.Execute("insert into waybill_claim (order_id, station, time, life_lock) values (?, ?, ?, ?)",
                {Variant(orderId), Variant(station_), Variant(NowText()), Variant(life_->Identity())});
    return ClaimResult::Claimed;
}

void NumberStore::Release(long long orderId) {
    db_.Execute("delete from waybill_claim where order_id=? and station=?", {Variant(orderId), Variant(station_)});
}

StoreOutcome NumberStore::Store(const IssuedNumber& issued, const std::string& expected, const ColumnValues& columns) {
    StoreOutcome outcome;
    Release(issued.orderId);
    const Rows order =
        Select(db_, "select coalesce(快递单号,''), coalesce(快递,'') from shou where id=?", {Variant(issued.orderId)});
    auto keep = [&](const IssuedNumber& n, KeptReason reason) {
        Keep(n, reason);
        outcome.kept.push_back({n, reason});
    };
    if (order.empty()) {
        keep(issued, KeptReason::Gone);
        return outcome;
    }
    if (OrderOfIssued(db_, issued) != IssuedOrder::Same) {
        keep(issued, KeptReason::Retired);
        return outcome;
    }
    const std::string holds = order[0][0].ToString();
    if (holds != expected) {
        if (!Holds(holds, issued.number)) keep(issued, KeptReason::Numbered);
        return outcome;
    }
    const std::string* numbers = nullptr;
    for (const auto& [column, value] : columns)
        if (column == "快递单号") numbers = &value.Text();
    if (!numbers) {
        if (!Holds(holds, issued.number)) keep(issued, KeptReason::Parcel);
    } else if (const std::vector<NumberHolder> others = OtherOrdersHolding(db_, issued.orderId, issued.number);
               !others.empty()) {
        // A service that answers a number it gave another order: storing it would put one
        // number on two parcels.
        Keep(issued, KeptReason::Duplicate);
        outcome.kept.push_back({issued, KeptReason::Duplicate, HolderNames(others)});
        return outcome;
    } else if (!holds.empty() && !HoldsAll(*numbers, holds)) {
        IssuedNumber old = issued;
        old.templateName = order[0][1].ToString();
        old.number = holds;
        old.previous.clear();
        old.appended = false;
        keep(old, KeptReason::Replaced);
    }
    if (!columns.empty()) db_.Execute(qlk::orders::RowUpdate(Variant(issued.orderId), columns));
    outcome.stored = true;
    return outcome;
}

StoreOutcome NumberStore::StoreOnEveryRow(const IssuedNumber& issued, const std::string& expected,
                                          const ColumnValues& columns) {
    StoreOutcome outcome = Store(issued, expected, columns);
    const auto number =
        std::find_if(columns.begin(), columns.end(), [](const auto& column) { return column.first == "快递单号"; });
    if (!outcome.stored || number == columns.end() || expected.empty() || issued.appended ||
        number->second.Text() == expected)
        return outcome;
    if (const Rows tid = Select(db_, "select coalesce(tid,'') from shou where id=?", {Variant(issued.orderId)});
        !tid.empty() && !tid[0][0].ToString().empty())
        SpreadWaybill(db_, issued.orderId, tid[0][0].ToString(), expected);
    return outcome;
}

void NumberStore::Keep(const IssuedNumber& n, KeptReason reason) {
    db_.Execute(
        "insert into waybill_journal (order_id, 订单号, provider, template, number, time, previous, appended, state) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {Variant(n.orderId), Variant(n.tradeNo), Variant(n.provider), Variant(n.templateName), Variant(n.number),
         Variant(n.time.empty() ? NowText() : n.time), Variant(n.previous), Variant(n.appended),
         Variant(ReasonCode(reason))});
}

// ---- the journal file

namespace {

// The form of a number's time: with the longest number, the room its line needs.
const char* const kTimeForm = "yyyy-MM-dd HH:mm:ss";

// What a journal file's first line starts with: then, after a tab, the identity of the file its
// program wrote. Not an entry: it has too few cells.
const char* const kJournalHead = "qlk-journal";

// Whether the journal text `text`, read from `fd`, names that very file on its first line.
bool NamesItself(const std::string& text, int fd) {
    const std::string head = std::string(kJournalHead) + '\t';
    const std::size_t end = text.find('\n');
    if (text.rfind(head, 0) != 0 || end == std::string::npos) return false;
    const std::string identity = qlk::os::IdentityOfOpenFile(fd);
    return !identity.empty() && text.compare(head.size(), end - head.size(), identity) == 0;
}

// Every byte at `at`; false with errno set when the disk takes only part of them.
bool WriteAllAt(int fd, std::string_view bytes, long long at) {
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        at += written;
    }
    return true;
}

[[noreturn]] void RaiseWriteFailure(int error, const std::filesystem::path& path) {
    const std::string what = "cannot write the waybill number journal " + path.string() + ": " + std::strerror(error);
    if (qlk::os::IsDiskFullError(error)) throw qlk::os::EDiskFull(what);
    throw std::runtime_error(what);
}

}  // namespace

NumberJournalFile::NumberJournalFile(std::filesystem::path folder, const std::string& station) {
    std::string name;
    for (char c : station) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    path_ = folder / ("waybill-" + name + ".jnl");
    // Held while this program runs: a recovery of another program leaves the file alone. One that
    // took the file between its open here and the lock has removed it, or is about to: the lock
    // is then taken on the file the name holds afterwards.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0) throw std::runtime_error("cannot open the waybill number journal " + path_.string());
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            if (qlk::os::NamesOpenFile(path_.string(), fd_)) break;
        } else if (errno != EWOULDBLOCK) {
            qlk::os::Log("waybill number journal " + path_.string() + " cannot be locked: " + std::strerror(errno));
            break;
        } else if (std::chrono::steady_clock::now() >= giveUp) {
            ::close(std::exchange(fd_, -1));
            throw std::runtime_error("the waybill number journal " + path_.string() + " stays held by another program");
        }
        ::close(std::exchange(fd_, -1));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Readable whatever the umask: another user's program that shares the folder tells it ended
    // and takes its numbers, instead of naming it at every start.
    if (::fchmod(fd_, 0644) != 0)
        qlk::os::Log("waybill number journal " + path_.string() + " not made readable: " + std::strerror(errno));
    head_ = std::string(kJournalHead) + '\t' + qlk::os::IdentityOfOpenFile(fd_) + '\n';
    // Said now, so the log outlives this journal and still hears of a number it could not write at the end.
    qlk::os::Log("waybill number journal " + path_.string() + " opened");
    end_ = std::max<off_t>(::lseek(fd_, 0, SEEK_END), 0);
    hasEntries_ = end_ > 0;
}

NumberJournalFile::~NumberJournalFile() {
    if (fd_ < 0) return;
    if (!kept_.empty()) {
        try {
            WriteKept();
        } catch (const std::exception& e) {
            for (const IssuedNumber& n : kept_)
                qlk::os::Log("waybill number " + n.number + " of order " + n.tradeNo +
                             " was never written anywhere: the disk stayed full");
            qlk::os::LogSwallowed("waybill number journal at the end", e);
        }
    }
    const bool empty = !hasEntries_;
    ::close(fd_);
    std::error_code ignored;
    if (empty) std::filesystem::remove(path_, ignored);
}

void NumberJournalFile::Reserve(const IssuedNumber& shape) {
    std::lock_guard lock(mutex_);
    WriteKept();
    IssuedNumber longest = shape;
    longest.number.assign(kLongestWaybillNumber, '0');
    longest.time = kTimeForm;
    longest.recipient.assign(kRecipientKeyLength, '0');
    longest.stamp = std::numeric_limits<std::int32_t>::min();
    const std::size_t length = Line(longest).size();
    if (room_ && room_->length >= length) return;
    room_.reset();
    const long long at = WriteAtEnd(std::string(length - 1, ' ') + '\n');
    room_ = Room{at, length};
}

void NumberJournalFile::Append(const IssuedNumber& issued) {
    std::lock_guard lock(mutex_);
    kept_.push_back(issued);
    WriteKept();
}

// Each number kept in memory goes into the room taken for it, or else after the last line. The
// room is blank but for its end of line; a line written into it ends before its blanks, which
// read as a line of their own with nothing in it.
void NumberJournalFile::WriteKept() {
    while (!kept_.empty()) {
        const std::string line = Line(kept_.front());
        if (room_ && line.size() <= room_->length) {
            const std::size_t rest = room_->length - line.size();
            const std::string filled = line + (rest > 0 ? std::string(rest - 1, ' ') + '\n' : std::string());
            if (!WriteAllAt(fd_, filled, room_->offset)) {
                const int error = errno;
                // Whatever part of the room was written ends at its end of line without being an
                // entry; the number waits in memory for the next room.
                room_.reset();
                RaiseWriteFailure(error, path_);
            }
            room_.reset();
        } else {
            WriteAtEnd(line);
        }
        kept_.erase(kept_.begin());
        hasEntries_ = true;
    }
}

// A part of the bytes that the disk took is cut off again, so the next line starts on a line of its own.
// The first line of the file names the file itself.
long long NumberJournalFile::WriteAtEnd(const std::string& bytes) {
    const std::string written = end_ == 0 ? head_ + bytes : bytes;
    if (WriteAllAt(fd_, written, end_)) {
        end_ += static_cast<long long>(written.size());
        return end_ - static_cast<long long>(bytes.size());
    }
    const int error = errno;
    if (::ftruncate(fd_, end_) != 0) {
        qlk::os::Log("waybill number journal " + path_.string() + ": a cut-off line stays: " + std::strerror(errno));
        // The next line starts after it, on a line of its own.
        struct stat written {};
        if (::fstat(fd_, &written) == 0 && written.st_size > end_) {
            end_ = written.st_size;
            if (WriteAllAt(fd_, "\n", end_)) ++end_;
        }
    }
    RaiseWriteFailure(error, path_);
}

std::vector<IssuedNumber> NumberJournalFile::Entries() const {
    std::lock_guard lock(mutex_);
    std::vector<IssuedNumber> entries = ParseLines(ReadAll(fd_));
    entries.insert(entries.end(), kept_.begin(), kept_.end());
    return entries;
}

std::vector<IssuedNumber> NumberJournalFile::Unwritten() const {
    std::lock_guard lock(mutex_);
    return kept_;
}

void NumberJournalFile::Clear() {
    std::lock_guard lock(mutex_);
    kept_.clear();
    if (end_ == 0) return;
    if (::ftruncate(fd_, 0) != 0) throw std::runtime_error("cannot empty the waybill number journal " + path_.string());
    end_ = 0;
    room_.reset();
    hasEntries_ = false;
}

bool NumberJournalFile::Empty() const {
    std::lock_guard lock(mutex_);
    return !hasEntries_ && kept_.empty();
}

int NumberJournalFile::TakeOrphans(const std::filesystem::path& folder,
                                   const std::function<void(const std::vector<IssuedNumber>&)>& take,
                                   const std::filesystem::path& own, OthersToTake which) {
    int perhapsInUse = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("waybill-", 0) != 0 || entry.path().extension() != ".jnl" ||
            (!own.empty() && entry.path().filename() == own.filename()))
            continue;
        // Read-only where the file is another user's: its lock and its lines are told all the same.
        int fd = qlk::os::OpenRegularFile(entry.path().string(), O_RDWR);
        if (fd < 0 && errno == EACCES) fd = qlk::os::OpenRegularFile(entry.path().string(), O_RDONLY);
        if (fd < 0) {
            if (errno == ENOENT) continue;
            qlk::os::Log("waybill number journal " + entry.path().string() + " left alone: " +
                         (errno == ELOOP || errno == EINVAL ? std::string("a link or no regular file")
                                                            : "not opened: " + std::string(std::strerror(errno))));
            ++perhapsInUse;
            continue;
        }
        // A file another running program holds is that program's; one that another recovery took
        // since its open here is no longer under its name.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (qlk::os::NamesOpenFile(entry.path().string(), fd)) {
                const std::string text = ReadAll(fd);
                const std::vector<IssuedNumber> entries = ParseLines(text);
                // Only the very file its program locked proves that program ended: a copy that a sync
                // or restore tool put in its place is free while the program may still write the
                // file it holds.
                if (!entries.empty() && which == OthersToTake::Ended && !NamesItself(text, fd)) {
                    qlk::os::Log("waybill number journal " + entry.path().string() +
                                 " left alone: not the file its program locked");
                    ++perhapsInUse;
                    ::close(fd);
                    continue;
                }
                if (!entries.empty()) take(entries);
                std::error_code removal;
                std::filesystem::remove(entry.path(), removal);
                if (removal)
                    qlk::os::Log("waybill number journal " + entry.path().string() +
                                 " taken but not removed: " + removal.message());
            }
        } else if (errno != EWOULDBLOCK) {
            qlk::os::Log("waybill number journal " + entry.path().string() +
                         " left alone: its lock cannot be told: " + std::strerror(errno));
            ++perhapsInUse;
        }
        ::close(fd);
    }
    return perhapsInUse;
}

// ---- recovery

RecoveryReport RecoverIssuedNumbers(NumberStore& store, NumberJournalFile* own, const std::filesystem::path& folder,
                                    OthersToTake which) {
    // A number asked for an order of other data, or for another order now under its id, is retired
    // as it leaves its file: the journal table knows neither the stamp nor the recipient.
    std::vector<KeptNumber> retired;
    auto take = [&store, &retired](const std::vector<IssuedNumber>& entries) {
        std::vector<KeptNumber> decided;
        store.InTransaction([&] {
            decided.clear();
            for (const IssuedNumber& n : entries) {
                const bool other = OrderOfIssued(store.Connection(), n) == IssuedOrder::Other;
                store.Keep(n, other ? KeptReason::Retired : KeptReason::Pending);
                if (other) decided.push_back({n, KeptReason::Retired});
            }
        });
        retired.insert(retired.end(), decided.begin(), decided.end());
    };
    const int journalsPerhapsInUse =
        NumberJournalFile::TakeOrphans(folder, take, own ? own->Path() : std::filesystem::path(), which);
    if (own && !own->Empty()) {
        take(own->Entries());
        own->Clear();
    }
    RecoveryReport report;
    store.InTransaction([&] {
        report = {.kept = retired, .journalsPerhapsInUse = journalsPerhapsInUse};
        TADOConnection& db = store.Connection();
        const Rows pending = Select(db,
                                    "select id, order_id, 订单号, provider, template, number, time, previous, appended "
                                    "from waybill_journal where state=? order by id",
                                    {Variant(ReasonCode(KeptReason::Pending))});
        for (const auto& row : pending) {
            const IssuedNumber n{row[1].ToInt64(),  row[2].ToString(),    static_cast<int>(row[3].ToInt64()),
                                 row[4].ToString(), row[5].ToString(),    row[6].ToString(),
                                 row[7].ToString(), row[8].ToInt64() != 0};
            const Rows order = Select(db, "select coalesce(快递单号,'') from shou where id=?", {Variant(n.orderId)});
            // The entry becomes what the store makes of it: the number in its order, or kept with its
            // reason; a number its order already holds is stored.
            db.Execute("delete from waybill_journal where id=?", {row[0]});
            if (!order.empty() && Holds(order[0][0].ToString(), n.number)) continue;
            const std::string holds = order.empty() ? std::string() : order[0][0].ToString();
            const std::string numbers = n.appended && !holds.empty() ? holds + " " + n.number : n.number;
            const StoreOutcome outcome = store.StoreOnEveryRow(
                n, n.previous, {{"快递单号", Variant(numbers)}, {"快递", Variant(n.templateName)}});
            if (outcome.stored) ++report.writtenBack;
            for (const KeptNumber& k : outcome.kept)
                // A number the seller agreed to replace is no number the recovery failed to store.
                if (k.reason != KeptReason::Replaced) report.kept.push_back(k);
        }
        for (const auto& row :
             Select(db, "select station, coalesce(life_lock,''), count(*) from waybill_claim group by 1, 2", {})) {
            const std::string station = row[0].ToString();
            if (station == store.StationId()) {
                db.Execute("delete from waybill_claim where station=?", {Variant(station)});
                continue;
            }
            const qlk::os::LifeState life = Station::LifeOf(station, store.OrderFolder(), row[1].ToString());
            if (life == qlk::os::LifeState::Held) continue;
            if (life == qlk::os::LifeState::Unknown && which == OthersToTake::Ended) {
                report.claimsPerhapsInUse += static_cast<int>(row[2].ToInt64());
                continue;
            }
            db.Execute("delete from waybill_claim where station=? and coalesce(life_lock,'')=?",
                       {Variant(station), row[1]});
        }
    });
    if (report.writtenBack > 0 || !report.kept.empty())
        qlk::os::Log("waybill numbers recovered: " + std::to_string(report.writtenBack) + " written back, " +
                     std::to_string(report.kept.size()) + " kept in the journal");
    return report;
}

}  // namespace qlk::waybill
