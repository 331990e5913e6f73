// A started program whose own waybill template needs no numbers, its own engine's pages going to
// one PDF in the program folder, and the order list holding every stored order: the ground of the
// batch tests.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QPrinter>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Unit1.h"
#include "platform/printengine/Render.h"
#include "shops/Unit2.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"

namespace printtest {

template <typename Param>
class OwnEngineBatchFixture : public ::testing::TestWithParam<Param> {
protected:
    // `ticked` picks the orders ticked, as 选择 does (a start clears the ticks).
    void StartWithOrdersTicked(const std::string& ticked, bool mergeOnDownload) {
        namespace fs = std::filesystem;
        fs::create_directories(folder_.Path() / "rept");
        fs::copy_file(qlktest::DataDir() / "templates" / "zto0.rmf", folder_.Path() / "rept" / "zto0.rmf",
                      fs::copy_options::overwrite_existing);
        qlktest::Execute(folder_.OrderDb(), "update report set \"group\"='多打' where id='zto0'");
        previous_ = qlk::print::SetPrinterChoice([this](QPrinter& printer, const std::string&, std::string&) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(Pdf().string()));
            return true;
        });
        program_.UseOwnPrintEngine();
        program_.Start();
        TForm1& main = *Form1;
        main.CheckBox48->SetChecked(false);
        if (mergeOnDownload) main.CheckBox47->SetChecked(true);  // 订单自动合并
        main.List.TimeFilter = "1=1";
        main.List.StatusFilter = {};
        main.List.SearchFilter = {};
        main.List.TabFilter = {};
        main.List.OrderBy = " order by id";
        main.TabControl2->SetTabIndex(0);
        main.ADOConnection2->Execute("update shou set gid=1 where " + ticked);
        main.OpenOrderList(main.List.ComposePlain());
        ASSERT_TRUE(Form2->MemTableEh1->Locate("id", Variant("zto0")));
        main.TabControl1->Tabs()->Assign(std::vector<std::string>{Form2->MemTableEh1->FieldByName("name")->AsString()});
        main.TabControl1->SetTabIndex(0);
    }
    void TearDown() override { qlk::print::SetPrinterChoice(std::move(previous_)); }

    std::filesystem::path Pdf() const { return folder_.Path() / "printed.pdf"; }

    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
    qlk::print::PrinterChoice previous_;
    QObject scope_;  // the polls end with the test
};

}  // namespace printtest
