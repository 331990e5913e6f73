// The program's locale is Chinese, whatever the desktop's: Qt's file dialogs show sizes, times and
// kinds of entry in it, and nothing the program writes into files or sends changes its form.
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QLocale>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <functional>

#include "FormFixture.h"
#include "platform/data/DataSet.h"
#include "support/EventLoop.h"

namespace {

using ProgramLocale = FormFixture;

// Column texts of the dialog's detail list by entry name: size, kind, time.
std::map<std::string, std::vector<std::string>> ListedEntries(QFileDialog& dialog) {
    std::map<std::string, std::vector<std::string>> entries;
    auto* list = dialog.findChild<QTreeView*>("treeView");
    if (!list) return entries;
    QAbstractItemModel* model = list->model();
    const QModelIndex folder = list->rootIndex();
    for (int row = 0; row < model->rowCount(folder); ++row) {
        std::vector<std::string>& texts = entries[model->index(row, 0, folder).data().toString().toStdString()];
        for (int column = 1; column < 4; ++column)
            texts.push_back(model->index(row, column, folder).data().toString().toStdString());
    }
    return entries;
}

TEST_F(ProgramLocale, AFileDialogShowsSizesTimesAndKindsInChinese) {
    Application->Initialize();
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    std::filesystem::create_directory(folder.Path() / "旧备份");
    std::ofstream(folder.Path() / "ordk.de", std::ios::binary) << "12345";
    const QDateTime written = QFileInfo(QString::fromStdString((folder.Path() / "ordk.de").string())).lastModified();

    const std::unique_ptr<QFileDialog> dialog =
        qlk::vcl::FileDialogFor({.title = "打开", .initialDir = folder.Path().string()});
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return ListedEntries(*dialog).size() == 2; }, 5000));
    const auto entries = ListedEntries(*dialog);
    const std::vector<std::string>& file = entries.at("ordk.de");
    EXPECT_EQ(file[0], "5 字节");
    EXPECT_EQ(file[2], QLocale(QLocale::Chinese, QLocale::China).toString(written, QLocale::ShortFormat).toStdString());
    EXPECT_EQ(file[2].find_first_of("ADFJMNOSabcdefghijklmnopqrstuvwxyz"), std::string::npos) << file[2];
    EXPECT_EQ(entries.at("旧备份")[1], "文件夹");
}

// Under the program's locale each writer gives what it gives under the C locale: dates and times,
// numbers with their decimal point and without group separators, a date picker's value and text.
TEST_F(ProgramLocale, WhatTheProgramWritesKeepsItsFormUnderIt) {
    const TDateTime when = EncodeDate(2023, 12, 11) + EncodeTime(16, 5, 9, 0);
    auto* picker = Make<TDateTimePicker>();
    const std::pair<const char*, std::function<std::string()>> writers[] = {
        {"stored time", [&] { return FormatDateTime("yyyy-mm-dd hh:nn:ss", when); }},
        {"time text", [&] { return DateTimeToStr(when) + "|" + DateToStr(when) + "|" + TimeToStr(when); }},
        {"number", [] { return FloatToStr(1234567.25) + "|" + FloatToStr(0.5); }},
        {"formatted number", [] { return FormatFloat("0.00", 1234.5) + "|" + FormatFloat("#,##0.00", 1234567.5); }},
        {"read number", [] { return FloatToStr(StrToFloat("1234.5")); }},
        {"field texts",
         [&] {
             return TField::FormatValue(ftFloat, Variant(1234.5)) + "|" +
                    TField::FormatValue(ftDateTime, Variant(when));
         }},
        {"file name stamp",
         [] { return QDateTime(QDate(2023, 12, 11), QTime(16, 5, 9)).toString("yyyyMMdd-HHmmss").toStdString(); }},
        {"date picker",
         [&] {
             picker->SetDateTime(when);
             return FormatDateTime("yyyy-mm-dd", picker->Date()) + "|" +
                    static_cast<QDateTimeEdit*>(picker->Widget())->text().toStdString();
         }},
    };
    std::vector<std::string> underC;
    QLocale::setDefault(QLocale::c());
    for (const auto& [name, write] : writers) underC.push_back(write());
    Application->Initialize();
    ASSERT_EQ(QLocale().language(), QLocale::Chinese);
    for (size_t i = 0; i < std::size(writers); ++i) EXPECT_EQ(writers[i].second(), underC[i]) << writers[i].first;
    EXPECT_EQ(underC[3], "1234.50|1,234,567.50");
}

}  // namespace
