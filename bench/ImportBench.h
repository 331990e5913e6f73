#pragma once
// What the import benchmarks share: the file of 10,000 order lines with four address fields and
// amounts (GBK, CR LF), and the bare import they are measured against: the file decoded and split
// at its line ends and commas, and the same rows inserted with one prepared statement in one
// transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "MeasureRatio.h"
#include "platform/text/Gbk.h"
#include "core/Unit1.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"

namespace importbench {

constexpr int kLines = 10000;
using Clock = std::chrono::steady_clock;

const char* const kCities[][3] = {{"浙江省", "杭州市", "西湖区"},
                                  {"江苏省", "南京市", "鼓楼区"},
                                  {"广东省", "深圳市", "南山区"},
                                  {"", "上海市", "浦东新区"},
                                  {"四川省", "成都市", "武侯区"}};

inline std::string ImportFile() {
    std::string text = "收件人,电话,省,市,区县,乡镇街道具体地址,品名,规格,数量,单价,付款总额,代收金额,备注\r\n";
    for (int i = 0; i < kLines; ++i) {
        const auto& city = kCities[i % 5];
        text += "收件人" + std::to_string(i) + ",138" + std::to_string(10000000 + i) + "," + city[0] + "," + city[1] +
                "," + city[2] + ",幸福路" + std::to_string(i) + "号,商品" + std::to_string(i % 50) + ",红色 XL," +
                std::to_string(1 + i % 3) + ",19.9,39.8," + (i % 4 == 0 ? "39.8" : "0") + ",请尽快发货\r\n";
    }
    return qlk::gbk::FromUtf8(text);
}

class BareImport {
public:
    BareImport(std::filesystem::path file, std::filesystem::path db) : file_(std::move(file)), bareDb_(std::move(db)) {}

    // Decodes and splits the file and inserts the same columns, one statement, one transaction.
    Clock::duration Run() const {
        qlktest::Execute(bareDb_, "delete from shou");
        const auto start = Clock::now();
        std::ifstream in(file_, std::ios::binary);
        const std::string text =
            qlk::gbk::ToUtf8(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        sqlite3* db = nullptr;
        sqlite3_open(bareDb_.c_str(), &db);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(
            db,
            "insert into shou (订单号,tid,gid,orderno,ordercount,channel,statu,creatime,pay_time,paytime,"
            "姓名,name,电话,手机,省,城市,区,详细地址,地址,品名,内件信息,规格,properties,数量,总数量,单价,"
            "付款总额,卖家备注) values (?,?,0,1,1,'OTHERS','等待发货',?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
            "?,?,?)",
            -1, &insert, nullptr);
        sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
        std::size_t lineStart = text.find("\r\n") + 2;
        int row = 0;
        while (lineStart < text.size()) {
            const std::size_t lineEnd = text.find("\r\n", lineStart);
            std::vector<std::string> f;
            std::size_t at = lineStart;
            while (true) {
                const std::size_t comma = text.find(',', at);
                if (comma == std::string::npos || comma > lineEnd) {
                    f.push_back(text.substr(at, lineEnd - at));
                    break;
                }
                f.push_back(text.substr(at, comma - at));
                at = comma + 1;
            }
            const std::string key = "17022816" + std::to_string(10000000 + row++);
            const std::string time = "2023-12-11 16:00:00";
            const std::string address = f[2] + f[3] + f[4] + f[5];
            const std::string contents = f[6] + "*" + f[8];
            const std::string* values[] = {&key,  &key,  &time, &time, &time, &f[0],    &f[0], &f[1],
                                           &f[1], &f[2], &f[3], &f[4], &f[5], &address, &f[6], &contents,
                                           &f[7], &f[7], &f[8], &f[8], &f[9], &f[10],   &f[12]};
            for (int i = 0; i < static_cast<int>(std::size(values)); ++i)
                sqlite3_bind_text(insert, i + 1, values[i]->data(), static_cast<int>(values[i]->size()),
                                  SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            lineStart = lineEnd + 2;
        }
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
        sqlite3_close(db);
        return Clock::now() - start;
    }

private:
    std::filesystem::path file_;
    std::filesystem::path bareDb_;
};

// The program started on its own folder with the import file written, and a copy of its order
// file for the bare pass; the merge run after an import only reopens the list.
class ImportProgram {
public:
    ImportProgram() {
        program_.Start();
        Form1->CheckBox47->SetChecked(false);
        std::ofstream(file_, std::ios::binary) << ImportFile();
        std::filesystem::copy_file(folder_.OrderDb(), bareDb_);
    }
    Clock::duration Bare() const { return bare_.Run(); }

protected:
    // Throws unless the import stored every line.
    void CheckStored() const {
        const auto stored = qlktest::Query(folder_.OrderDb(), "select count(*) from shou");
        if (stored.at(0).at(0) != std::to_string(kLines))
            throw std::runtime_error("the import stored " + stored.at(0).at(0) + " rows");
    }

    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
    std::filesystem::path file_ = folder_.File("orders.csv");
    std::filesystem::path bareDb_ = folder_.File("bare.dba");
    BareImport bare_{file_, bareDb_};
};

// Times `Import::Run` against `Import::Bare` as the other benchmarks do: each once first, then in
// rounds that alternate which goes first; reports the medians.
template <typename Import>
void ReportRatio(benchmark::State& state) {
    Import import;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    import.Bare();
    import.Run();
    std::vector<double> bare, run, ratios;
    bool bareFirst = true;
    for (auto _ : state) {
        double b = 0, r = 0;
        if (bareFirst) {
            b = ms(import.Bare());
            r = ms(import.Run());
        } else {
            r = ms(import.Run());
            b = ms(import.Bare());
        }
        bareFirst = !bareFirst;
        bare.push_back(b);
        run.push_back(r);
        ratios.push_back(r / b);
    }
    state.counters["bare_ms"] = benchratio::Median(bare);
    state.counters["import_ms"] = benchratio::Median(run);
    state.counters["ratio"] = benchratio::Median(ratios);
}

}  // namespace importbench
