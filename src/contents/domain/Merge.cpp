#include "contents/domain/Merge.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "contents/domain/MergedOrder.h"
#include "core/domain/Refund.h"
#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"
#include "platform/os/Log.h"

namespace qlk::contents {

namespace {

using qlk::data::Statement;

// One prepared statement run many times.
class Prepared {
public:
    Prepared(sqlite3* db, const std::string& sql) : statement_(db, sql) {}
    // Binds `values` from the first mark on, after clearing the last run.
    Prepared& Bind(const std::vector<Variant>& values, int from = 1) {
        if (from == 1) {
            statement_.Reset();
            statement_.ClearBindings();
        }
        for (std::size_t i = 0; i < values.size(); ++i) statement_.Bind(from + static_cast<int>(i), values[i]);
        return *this;
    }
    bool Step() { return statement_.Step(); }
    void Reset() { statement_.Reset(); }
    Variant Column(int index) const { return statement_.Column(index); }
    void Run() {
        while (Step()) {
        }
        statement_.Reset();
    }

private:
    Statement statement_;
};

struct MergeLine {
    Variant id, tid, payTime, nick, name;
    bool refunded = false;
    long long orderNo = 0;
    std::string buyerMessage, sellerMemo;
    long long quantity = 0;
    double paid = 0, freight = 0, insurance = 0, other = 0, collect = 0;
    std::string address, phone, waybillNumber;
};

const char* const kLineColumns =
    "select id,tid,pay_time,buyer_nick,name,退款,买家留言,卖家备注,数量,付款总额,运费,运费险,其它,代收金额,地址,电话,快递单号,"
    "orderno from shou "
    "where ";

// The waybill a row holds: its number, courier and routing.
const std::string kWaybillColumns = [] {
    std::string names;
    for (const char* column : kLabelWaybillColumns) names += (names.empty() ? "" : ",") + std::string(column);
    return names;
}();

MergeLine ReadLine(const Prepared& row) {
    MergeLine line;
    line.id = row.Column(0);
    line.tid = row.Column(1);
    line.payTime = row.Column(2);
    line.nick = row.Column(3);
    line.name = row.Column(4);
    line.refunded = qlk::core::RefundHoldsLine(row.Column(5).ToString());
    line.buyerMessage = row.Column(6).ToString();
    line.sellerMemo = row.Column(7).ToString();
    line.quantity = row.Column(8).ToInt64();
    line.paid = row.Column(9).ToDouble();
    line.freight = row.Column(10).ToDouble();
    line.insurance = row.Column(11).ToDouble();
    line.other = row.Column(12).ToDouble();
    line.collect = row.Column(13).ToDouble();
    line.address = row.Column(14).ToString();
    line.phone = row.Column(15).ToString();
    line.waybillNumber = row.Column(16).ToString();
    line.orderNo = row.Column(17).ToInt64();
    return line;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

class GroupWriter {
public:
    GroupWriter(sqlite3* db, const SqlFragment& scope, bool byBuyer)
        : db_(db),
          scope_(scope),
          byBuyer_(byBuyer),
          head_(db,
                "update shou set ordercount=?,orderno=1,refound=?,gid=0,内件信息='-',快单打印=0,总数量=?,付款总额=?,"
                "代收金额=?,运费=?,运费险=?,其它=?,买家留言=?,卖家备注=?,昵称=?,姓名=name where id=?"),
          sub_(db,
               [] {
                   std::string sql =
                       "update shou set ordercount=?,orderno=?,refound=?,tid=?,pay_time=?,gid=3,内件信息='-',"
                       "快单打印=0";
                   for (const auto& [column, value] : SubRowForm()) sql += std::string(",") + column + "=?";
                   return sql + " where id=?";
               }()),
          recipient_(db, "update shou set 地址=?,电话=? where id=?"),
          takeWaybill_(db, std::string("update shou set (") + kWaybillColumns + ")=(select " + kWaybillColumns +
                               " from shou where id=?) where id=?"),
          leaveWaybill_(db,
                        "update shou set 快递单号='',目的地='',目的地编码='',集包地='',集包地编码='',收件网点='',"
                        "收件网点编码='' where id=?") {}

    // The group's lines; writes them as one merged order when there are two or more.
    int Merge(const RecipientKey& key) {
        const SqlFragment select = RecipientLinesStatement(scope_, key, byBuyer_);
        std::unique_ptr<Prepared>& statement = lines_[select.Text()];
        if (!statement) statement = std::make_unique<Prepared>(db_, select.Text());
        Prepared& linesOfGroup = *statement;
        linesOfGroup.Bind(select.Values());
        std::vector<MergeLine> lines;
        while (linesOfGroup.Step()) lines.push_back(ReadLine(linesOfGroup));
        linesOfGroup.Reset();
        const int n = static_cast<int>(lines.size());
        if (n < 2) return n;

        const MergeLine& head = lines.front();
        long long quantity = 0;
        double paid = 0, freight = 0, insurance = 0, other = 0, collect = 0;
        std::string messages, memos, buyers = head.nick.ToString();
        std::vector<int> refound(lines.size(), 0);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const MergeLine& line = lines[k];
            if (line.refunded) {
                refound[k] = 1;
                if (!HoldsOrdersSums(line, lines)) continue;
            } else {
                refound[k] = k == 0 ? 0 : (head.refunded ? 1 : 0);
                quantity += line.quantity;
            }
            paid += line.paid;
            freight += line.freight;
            insurance += line.insurance;
            other += line.other;
            collect += line.collect;
            messages += line.buyerMessage + " ";
            memos += line.sellerMemo + " ";
            const std::string nick = line.nick.ToString();
            if (k > 0 && buyers.find(nick) == std::string::npos) buyers += "\r\n" + nick;
        }
        if (quantity == 0) std::fill(refound.begin(), refound.end(), 2);

        head_
            .Bind({n, refound[0], static_cast<long long>(quantity), paid, collect, freight, insurance, other,
                   Trimmed(messages), Trimmed(memos), buyers, head.id})
            .Run();
        for (std::size_t k = 1; k < lines.size(); ++k) {
            std::vector<Variant> values = {n, static_cast<int>(k) + 1, refound[k], head.tid, head.payTime};
            for (const auto& [column, value] : SubRowForm()) values.push_back(value);
            values.push_back(lines[k].id);
            sub_.Bind(values).Run();
        }
        KeepOrdersRecipientAndWaybill(lines);
        return n;
    }

private:
    // The first line of an order of several lines carries the whole order's amounts and texts,
    // the others none: when that line is refunded its own quantity drops out, but the order's
    // sums stay, or a merge run again over a merged order would lose them.
    static bool HoldsOrdersSums(const MergeLine& line, const std::vector<MergeLine>& lines) {
        if (line.orderNo != 1) return false;
        const std::string tid = line.tid.ToString();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const MergeLine& other) { return &other != &line && other.tid.ToString() == tid; });
    }

    // A refunded line heads the order even when it was a sub-row, whose recipient and waybill
    // were blanked: the head takes them over from the line that held them, so the order still
    // shows and prints its recipient and keeps its one number.
    void KeepOrdersRecipientAndWaybill(const std::vector<MergeLine>& lines) {
        const MergeLine& head = lines.front();
        const auto firstHeld = [&](std::string MergeLine::*column) -> const MergeLine* {
            for (const MergeLine& line : lines)
                if (!(line.*column).empty()) return &line;
            return nullptr;
        };
        if (head.address.empty() || head.phone.empty()) {
            const MergeLine* address = firstHeld(&MergeLine::address);
            const MergeLine* phone = firstHeld(&MergeLine::phone);
            recipient_.Bind({address ? address->address : head.address, phone ? phone->phone : head.phone, head.id})
                .Run();
        }
        if (head.waybillNumber.empty()) {
            if (const MergeLine* holder = firstHeld(&MergeLine::waybillNumber)) {
                takeWaybill_.Bind({holder->id, head.id}).Run();
                leaveWaybill_.Bind({holder->id}).Run();
            }
        }
    }

    sqlite3* db_;
    SqlFragment scope_;
    // The line statement of each set of recipient columns a group leaves empty, by its text.
    std::map<std::string, std::unique_ptr<Prepared>> lines_;
    bool byBuyer_;
    Prepared head_, sub_, recipient_, takeWaybill_, leaveWaybill_;
};

// Writes are made in batches of about a fifth of a second, one transaction each, with a
// savepoint around every group: a failing group is undone alone. Progress is reported only
// between batches, so the window is never waited for while the run holds the write lock.
class Batch {
public:
    explicit Batch(TADOConnection& connection) : connection_(connection) {}
    ~Batch() {
        if (!open_) return;
        try {
            connection_.Execute("ROLLBACK");
        } catch (...) {
            qlk::os::LogSwallowed("rollback of an unfinished merge batch");
        }
    }
    bool Open() const { return open_; }
    bool Due() const { return !open_ || std::chrono::steady_clock::now() - began_ >= std::chrono::milliseconds(200); }
    void Begin() {
        if (open_) return;
        connection_.Execute("BEGIN IMMEDIATE");
        open_ = true;
        began_ = std::chrono::steady_clock::now();
    }
    template <typename Write>
    auto Group(Write write) {
        Begin();
        try {
            TADOSavepoint group(connection_, "merge_group");
            auto result = write();
            group.Release();
            return result;
        } catch (...) {
            Commit();
            throw;
        }
    }
    void Commit() {
        if (!open_) return;
        open_ = false;
        connection_.Execute("COMMIT");
    }

private:
    TADOConnection& connection_;
    bool open_ = false;
    std::chrono::steady_clock::time_point began_;
};

// The run's own connection to the order file, with the program's wait for other connections.
class OwnConnection {
public:
    explicit OwnConnection(const std::filesystem::path& file) {
        connection_.SetConnectionString(file.string());
        connection_.Open();
    }
    sqlite3* Db() { return connection_.Handle(); }
    TADOConnection& Connection() { return connection_; }

private:
    TADOConnection connection_;
};

}  // namespace

SqlFragment RecipientLinesStatement(const SqlFragment& scope, const RecipientKey& key, bool byBuyer) {
    SqlFragment select = kLineColumns + scope;
    const std::pair<const char*, const Variant*> columns[] = {{"buyer_nick", byBuyer ? &key.nick : nullptr},
                                                              {"name", &key.name},
                                                              {"手机", &key.mobile},
                                                              {"固话", &key.phone},
                                                              {"详细地址", &key.address}};
    for (const auto& [column, value] : columns) {
        if (!value) continue;
        // An empty value and no value (the importers leave a column the file gives nothing for
        // without one) are the same recipient's. Any other value is compared as it stands, so the
        // recipient's index finds the lines by all of its columns.
        if (value->ToString().empty())
            select += SqlFragment(std::string(" and (") + column + "='' or " + column + " is null)");
        else
            select += SqlFragment(std::string(" and ") + column + "=") + SqlFragment::Value(*value);
    }
    return select + " order by 退款 desc,orderno,品名";
}

SqlFragment ContentsRowsStatement(const SqlFragment& timeFilter, const SqlFragment& orderBy) {
    // The rows marked "-" are few among the window's: the index that holds only them finds them.
    return "select id," + SqlFragment(kContentsColumns) +
           " from shou where rowid in (select rowid from shou where 内件信息='-') and " + timeFilter +
           " and 内件信息='-'" + orderBy;
}

int MergePercent(int done, int count) {
    if (count <= 0) return 100;
    const float share = 100.0f / static_cast<float>(count);
    const int percent = static_cast<int>(std::trunc(static_cast<float>(done) * share + 1.0f));
    return percent > 100 ? 100 : percent;
}

MergeRun::MergeRun(const MergeSettings& settings, MergeProgress progress, const std::atomic<bool>* stop)
    : settings_(settings), progress_(std::move(progress)), stop_(stop) {}

void MergeRun::Report(const std::string& text, int left) const {
    if (progress_) progress_(text, left);
}

bool MergeRun::MergePassWanted() const {
    return settings_.ordersChanged > 0 && settings_.autoMerge && settings_.waitingList;
}

void MergeRun::MergePass(MergeOutcome& outcome) {
    outcome.mergePassRan = true;
    const std::string checking = "正在检查相同收件人及地址订单... ";
    Report(checking, 35);
    OwnConnection file(settings_.orderFile);
    // An order the seller made to ship on its own is joined to none.
    const SqlFragment scope = settings_.timeFilter + " and statu='等待发货'" +
                              (settings_.includePrinted ? "" : " and 快单打印=false") + " and 单独发货=0";

    std::vector<RecipientKey> groups;
    {
        // Keys without a value group with the empty ones, and every order of a group counts, one
        // without a mobile number too. A save that names its orders has only their keys looked
        // at; a group of one line writes nothing.
        std::vector<Variant> written(settings_.onlyOrders.begin(), settings_.onlyOrders.end());
        const SqlFragment select =
            "select coalesce(buyer_nick,''),coalesce(name,''),coalesce(手机,''),coalesce(固话,''),coalesce(详细地址,'') "
            "from shou where " +
            scope +
            (written.empty() ? SqlFragment(" group by 1,2,3,4,5 having count(*)>1")
                             : " and tid in (" + SqlFragment::ValueList(written) + ") group by 1,2,3,4,5");
        Prepared statement(file.Db(), select.Text());
        statement.Bind(select.Values());
        while (statement.Step())
            groups.push_back({statement.Column(0), statement.Column(1), statement.Column(2), statement.Column(3),
                              statement.Column(4)});
    }
    outcome.groups = static_cast<int>(groups.size());
    GroupWriter writer(file.Db(), scope, settings_.taobaoShop);
    Batch batch(file.Connection());
    int shown = -1;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (Stopping()) {
            batch.Commit();
            outcome.stopped = true;
            return;
        }
        const int percent = MergePercent(static_cast<int>(i), outcome.groups);
        if (percent != shown && batch.Due()) {
            batch.Commit();
            Report(checking + std::to_string(percent) + "%", 35);
            shown = percent;
        }
        outcome.lastGroupLines = batch.Group([&] { return writer.Merge(groups[i]); });
        if (outcome.lastGroupLines >= 2) ++outcome.mergedGroups;
    }
    batch.Commit();
}

bool MergeRun::ContentsPassWanted(const MergeOutcome& outcome) const {
    if (outcome.stopped) return false;
    if (settings_.ordersChanged == 2 || outcome.mergedGroups > 0) return true;
    const int rows = outcome.mergePassRan && outcome.groups > 0 ? outcome.lastGroupLines : settings_.listRows;
    return rows > 1;
}

void MergeRun::ContentsPass(MergeOutcome& outcome) {
    outcome.contentsPassRan = true;
    Report("正在重新生成内件信息... 1%", 50);
    const SqlFragment select = ContentsRowsStatement(settings_.timeFilter, settings_.orderBy);
    outcome.contentsRows = ComposeAndStore(select, "正在重新生成内件信息... ", 50);
    Report("正在生成内件信息... 100%", 50);
}

int MergeRun::RebuildCutOffContents() {
    // An order is taken whole, so its head gets the text of every line, those composed before the
    // cut included.
    const SqlFragment select =
        "select id," + SqlFragment(kContentsColumns) +
        " from shou where tid in (select tid from shou where 内件信息='-') order by tid,orderno,id";
    return ComposeAndStore(select, nullptr, 0);
}

int MergeRun::ComposeAndStore(const SqlFragment& select, const char* progressText, int left) {
    OwnConnection file(settings_.orderFile);
    std::vector<Variant> ids;
    std::vector<ContentsLine> rows;
    {
        Prepared statement(file.Db(), select.Text());
        statement.Bind(select.Values());
        while (statement.Step()) {
            ids.push_back(statement.Column(0));
            rows.push_back(ContentsLineFrom([&](int column) { return statement.Column(column + 1).ToString(); }));
        }
    }
    const int count = static_cast<int>(rows.size());
    const std::vector<ComposedLine> composed = ComposeRows(rows, settings_.options, kMergePolicy, settings_.catalogue);
    Prepared update(file.Db(), "update shou set 品名=?,规格=?,内件信息=? where id=?");
    Batch batch(file.Connection());
    int shown = 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int percent = MergePercent(static_cast<int>(i), count);
        if (percent != shown && batch.Due()) {
            batch.Commit();
            if (progressText) Report(progressText + std::to_string(percent) + "%", left);
            shown = percent;
        }
        batch.Begin();
        update.Bind({composed[i].name, composed[i].spec, composed[i].contents, ids[i]}).Run();
    }
    batch.Commit();
    return count;
}

}  // namespace qlk::contents
