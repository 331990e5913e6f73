#pragma once
// Order lines written straight into a program folder's order.dba, for tests of the contents,
// the goods and the merge.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "contents/domain/Merge.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace qlktest {

using Columns = std::vector<std::pair<std::string, std::string>>;

// The last day of the list's first time window under the fake server clock of a started
// program (ScriptStartupExchange), with a time of day.
inline std::string Today(const char* time = "10:00:00") { return std::string("2023-12-11 ") + time; }

// Inserts one row of shou; columns not given keep the table's defaults. Values are bound, so
// numeric texts land in the typed columns as numbers.
inline void InsertOrderRow(const std::filesystem::path& db, const Columns& columns, const char* table = "shou") {
    std::string names, marks;
    std::vector<std::string> values;
    for (const auto& [name, value] : columns) {
        names += (names.empty() ? "\"" : ",\"") + name + "\"";
        marks += marks.empty() ? "?" : ",?";
        values.push_back(value);
    }
    Query(db, std::string("insert into ") + table + " (" + names + ") values (" + marks + ")", values);
}

// A waiting, unprinted line of the local shop paid today, merged with `more`.
inline Columns WaitingLine(const std::string& tid, Columns more) {
    Columns row = {{"tid", tid},          {"订单号", tid},       {"orderno", "1"},      {"ordercount", "1"},
                   {"gid", "0"},          {"statu", "等待发货"}, {"pay_time", Today()}, {"paytime", Today()},
                   {"creatime", Today()}, {"数量", "1"},         {"refound", "0"}};
    for (auto& [name, value] : more) {
        bool replaced = false;
        for (auto& [have, old] : row)
            if (have == name) old = value, replaced = true;
        if (!replaced) row.emplace_back(name, value);
    }
    return row;
}

// Line `line` (from 1) of a merged order of `count` lines for 王五 of 杭州 as the merge leaves it: the
// head shows the recipient, the other lines the merge's placeholder; `more` adds or replaces.
inline Columns MergedLine(const std::string& tid, int line, int count, const Columns& more) {
    const bool head = line == 1;
    Columns columns = {{"订单号", tid + "-" + std::to_string(line)},
                       {"orderno", std::to_string(line)},
                       {"ordercount", std::to_string(count)},
                       {"gid", head ? "0" : "3"},
                       {"姓名", head ? "王五" : "已合并"},
                       {"手机", "13800000001"},
                       {"电话", head ? "13800000001" : ""},
                       {"省", "浙江省"},
                       {"城市", "杭州市"},
                       {"区", "西湖区"},
                       {"详细地址", "文三路1号"},
                       {"地址", head ? "浙江省杭州市西湖区文三路1号" : ""}};
    columns.insert(columns.end(), more.begin(), more.end());
    return WaitingLine(tid, std::move(columns));
}

// The merge pass as a download runs it after writing its orders, over the orders paid from
// `paidFrom` on: the head of each group is its first in list order.
inline void MergeAsTheDownloadDoes(const std::filesystem::path& db, const std::string& paidFrom) {
    qlk::contents::MergeSettings settings;
    settings.orderFile = db.string();
    settings.ordersChanged = 1;
    settings.autoMerge = true;
    settings.waitingList = true;
    settings.timeFilter = SqlFragment("pay_time>=?", {Variant(paidFrom)});
    settings.orderBy = " order by pay_time,tid,orderno";
    qlk::contents::MergeRun run(settings, {});
    qlk::contents::MergeOutcome outcome;
    run.MergePass(outcome);
    if (run.ContentsPassWanted(outcome)) run.ContentsPass(outcome);
}

// The templates of the reachable-couriers tests: common couriers (a place in the bar) and others,
// shown and hidden, one code inside another.
inline void InsertReachTemplates(const std::filesystem::path& db) {
    Execute(db,
            "delete from report;"
            "insert into report (id, cid, gname, visible, \"index\") values"
            " ('a', 'zhongtong', '中通', 1, 0), ('b', 'zhongtong', '中通', 1, 1),"
            " ('c', 'yunda', '韵达', 1, -1), ('d', 'shunfeng', '顺丰', 1, -1),"
            " ('e', 'tong', '通', 1, -1),"
            " ('f', 'ems', 'EMS', 0, 2), ('g', 'jd', '京东', 0, -1), ('h', 'ems2', 'EMS', 0, -1)");
}

}  // namespace qlktest
