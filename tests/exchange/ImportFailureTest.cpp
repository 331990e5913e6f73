// Each import road when the order file cannot be written at its start (another program holds it):
// the import ends with the message that it did not begin, its controls come back, nothing of the
// file is stored, and no timer keeps running into the same failure. And when its disk fills up.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "contents/MergeThread.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "core/Unit3.h"
#include "exchange/ImportSteps.h"
#include "exchange/ImportThread.h"
#include "exchange/Unit18.h"
#include "exchange/Unit21.h"
#include "exchange/domain/FixedImport.h"
#include "platform/data/ADO.h"
#include "platform/os/Process.h"
#include "platform/text/Gbk.h"
#include "support/FileFaults.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"

namespace fs = std::filesystem;

namespace {

using qlktest::ProgramFolder;
using qlktest::StartedProgram;

// Another program's connection holding the order file with `lock` ("immediate": others may still
// read; "exclusive": nobody may), until it goes.
class HeldOrderFile {
public:
    HeldOrderFile(const fs::path& file, const std::string& lock) {
        sqlite3_open(file.c_str(), &db_);
        EXPECT_EQ(sqlite3_exec(db_, ("begin " + lock).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~HeldOrderFile() {
        sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    HeldOrderFile(const HeldOrderFile&) = delete;
    HeldOrderFile& operator=(const HeldOrderFile&) = delete;

private:
    sqlite3* db_ = nullptr;
};

std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ImportFailure : public ::testing::Test {
protected:
    ImportFailure() {
        program_.Start();
        // Waits on the held file end soon instead of after the usual ten seconds.
        previousBusy_ = TADOConnection::SetDefaultBusyTimeout(200);
        Form1->ADOConnection2->SetBusyTimeout(200);
        Form1->MergeThread = nullptr;
    }
    ~ImportFailure() override { TADOConnection::SetDefaultBusyTimeout(previousBusy_); }

    std::string Write(const std::string& name, const std::string& utf8) {
        const std::string path = work_.File(name).string();
        std::ofstream(path, std::ios::binary) << qlk::gbk::FromUtf8(utf8);
        return path;
    }
    void PressImport(TRadioButton* kind, const std::string& path) {
        Form18->Show();
        kind->SetChecked(true);
        Form18->Edit2->SetText(path);
        Form18->SpeedButton6->Click();
        // The spreadsheet road reads its file on a worker.
        if (Form18->SheetReadThread) Form18->SheetReadThread->WaitFor();
    }
    // What every road leaves: 导入 usable again, no run going on, the order file as it was.
    void ExpectEndedWithNothingStored(const std::string& ordersBefore) {
        EXPECT_FALSE(Form18->ImportRunning());
        EXPECT_TRUE(Form18->SpeedButton6->Enabled());
        EXPECT_TRUE(Form18->RadioButton1->Enabled());
        EXPECT_EQ(Form1->MergeThread, nullptr);
        EXPECT_EQ(FileBytes(folder_.OrderDb()), ordersBefore);
    }

    ProgramFolder folder_;
    ProgramFolder work_{ProgramFolder::Empty{}};
    StartedProgram program_{folder_};
    int previousBusy_ = 0;
};

TEST_F(ImportFailure, TheFixedFormatWorkerThatCannotOpenTheOrderFileSaysSoAndGivesBackTheButton) {
    const std::string path = Write("orders.txt", "甲,13800000001,北京市朝阳区甲路1号,书,,1\r\n");
    // The list goes to the local shop first, while the file is free.
    program_.Dialogs().AnswerMessage();
    PressImport(Form18->RadioButton2, "");
    const std::string before = FileBytes(folder_.OrderDb());
    {
        HeldOrderFile held(folder_.OrderDb(), "exclusive");
        PressImport(Form18->RadioButton2, path);
        ASSERT_NE(Form18->ImportThread, nullptr);
        Form18->ImportThread->WaitFor();
    }
    EXPECT_TRUE(Form14->Visible());
    EXPECT_EQ(Form14->Label1->Caption(), qlk::exchange::ImportNotStartedText());
    EXPECT_TRUE(Form14->Button1->Visible()) << "the window can be closed";
    ExpectEndedWithNothingStored(before);
}

TEST_F(ImportFailure, TheSpreadsheetRoadEndsAtItsFirstFailureWithoutATimerLeftRunning) {
    const std::string numbered = Write("orders.csv", "订单号,收件人,电话\r\nA,甲,1\r\nB,乙,2\r\n");
    const std::string unnumbered = Write("names.csv", "收件人,电话\r\n甲,1\r\n乙,2\r\n");
    struct Case {
        const char* lock;
        const std::string& path;
        const char* fails;
        bool mappingStays;  // the failure came at 确定: the mapping is there for another try
    } cases[] = {
        {"exclusive", numbered, "the look-up of the file's order numbers", true},
        {"exclusive", unnumbered, "the look-up of the keys earlier runs gave the file's lines", true},
        {"immediate", numbered, "the slice's transaction", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fails);
        PressImport(Form18->RadioButton4, c.path);
        const std::string before = FileBytes(folder_.OrderDb());
        {
            HeldOrderFile held(folder_.OrderDb(), c.lock);
            program_.Dialogs().AnswerMessage();
            Form21->SpeedButton3->Click();
            if (Form21->Timer2->Enabled()) Form21->Timer2Timer(Form21->Timer2);
            for (int tick = 0; tick < 3 && Form21->Timer1->Enabled(); ++tick) Form21->Timer1Timer(Form21->Timer1);
        }
        EXPECT_EQ(program_.Dialogs().Messages().back().text, qlk::exchange::ImportNotStartedText());
        EXPECT_FALSE(Form21->Timer1->Enabled());
        EXPECT_FALSE(Form14->Visible());
        EXPECT_EQ(Form21->Visible(), c.mappingStays);
        ExpectEndedWithNothingStored(before);
    }
}

// A disk that fills up part-way: each road stops with a message that names the disk, not the line
// it reached, and goes on from the first line not stored.
TEST_F(ImportFailure, AFullDiskIsNamedAndTheImportGoesOnFromTheFirstLineNotStored) {
    // More lines than the room below takes, whichever way a batch of the fixed road ends.
    constexpr int kLines = 3 * qlk::exchange::kImportBatchRows;
    std::string fixed, sheet = "订单号,收件人,电话,地址\r\n";
    for (int i = 1; i <= kLines; ++i) {
        const std::string n = std::to_string(i);
        fixed += "顾客" + n + ",138" + n + ",浙江省杭州市西湖区文三路" + n + "号,T恤,红,1\r\n";
        sheet += "A" + n + ",顾客" + n + ",138" + n + ",浙江省杭州市西湖区文三路" + n + "号\r\n";
    }
    const struct {
        const char* road;
        std::string path;
        int headerLines;
    } roads[] = {{"fixed", Write("orders.txt", fixed), 0}, {"spreadsheet", Write("orders.csv", sheet), 1}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        qlktest::Execute(folder_.OrderDb(), "delete from shou; vacuum");
        std::string shown;
        {
            // Room for the fixed road's first full batch of rows however fast it comes (some 700
            // bytes a row), not for the file.
            qlktest::FileSizeLimit full(fs::file_size(folder_.OrderDb()) + qlk::exchange::kImportBatchRows * 1000);
            if (road.headerLines == 0) {
                PressImport(Form18->RadioButton2, road.path);
                ASSERT_NE(Form18->ImportThread, nullptr);
                Form18->ImportThread->WaitFor();
                TThread::CheckSynchronize();
                shown = Form14->Label1->Caption();
            } else {
                PressImport(Form18->RadioButton4, road.path);
                program_.Dialogs().AnswerMessage();
                Form21->SpeedButton3->Click();
                Form21->Timer2Timer(Form21->Timer2);
                while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
                shown = program_.Dialogs().Messages().back().text;
            }
        }
        const int stored = std::stoi(qlktest::Query(folder_.OrderDb(), "select count(*) from shou")[0][0]);
        EXPECT_GT(stored, 0);
        EXPECT_LT(stored, kLines);
        EXPECT_EQ(shown, qlk::exchange::ImportDiskFullText(stored + 1 + road.headerLines, stored));
        EXPECT_FALSE(Form18->ImportRunning());
        Form14->Close();
    }
}

TEST_F(ImportFailure, TheExchangeFileThatCannotBeginItsTransactionStoresNothing) {
    const fs::path parts = work_.Path() / "parts";
    fs::create_directory(parts);
    std::ofstream(parts / "bookmd.det", std::ios::binary) << qlk::gbk::FromUtf8(
        "E1,张三,13800000000,浙江省杭州市西湖区文三路1号,衣服*1,中通,ZTE1,杭州,571,杭州中心,"
        "5710,西湖网点,寄件人,0571-1,杭州市寄件地址,\r\n");
    const std::string archive = (work_.Path() / "orders.de").string();
    qlk::os::RunningProgram made({.program = "7zz",
                                  .arguments = {"a", "-t7z", "-p4718", "--", archive, "bookmd.det"},
                                  .workingDir = parts.string()});
    made.Wait();
    ASSERT_TRUE(made.Succeeded()) << made.Output();
    const std::string before = FileBytes(folder_.OrderDb());
    {
        HeldOrderFile held(folder_.OrderDb(), "immediate");
        PressImport(Form18->RadioButton3, archive);
        program_.Dialogs().AnswerMessage();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Form18->Timer1->Enabled()) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the import did not end";
            Form18->Timer1Timer(Form18->Timer1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_EQ(program_.Dialogs().Messages().back().text, qlk::exchange::ImportNotStartedText());
    EXPECT_FALSE(Form3->Visible());
    ExpectEndedWithNothingStored(before);
}

}  // namespace
