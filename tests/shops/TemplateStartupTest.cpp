// What the template window's creation reads from daviz.dba into both windows.
#include <QCoreApplication>
#include <QStandardPaths>

#include <fstream>

#include "TemplateFixture.h"
#include "platform/vcl/ScrollPosition.h"

namespace {

using shopstest::TabsOf;

class TemplateStartup : public shopstest::TemplateWindow {};

TEST_F(TemplateStartup, DownloadModeFollowsRadiog) {
    const std::pair<int, int> cases[] = {{0, -1}, {1, 2}, {2, 2}, {3, 2}};
    for (const auto& [radiog, index] : cases) {
        SCOPED_TRACE(radiog);
        TIniFile(Settings()).WriteInteger("secna", "radiog", radiog);
        qlktest::StartedProgram program(folder_);
        program.Start();
        EXPECT_EQ(Form1->RadioGroup1->ItemIndex(), index);
    }
}

TEST_F(TemplateStartup, OptionsAreTickedOnlyByOneAndRegIsWrittenEachStart) {
    TIniFile ini(Settings());
    ini.WriteString("secna", "item1", "yes");
    ini.WriteString("secna", "item3", "1");
    ini.WriteString("sec", "reg", "0");
    Start();
    EXPECT_FALSE(Form1->CheckBox40->Checked());
    EXPECT_TRUE(Form1->CheckBox42->Checked());
    EXPECT_EQ(TIniFile(Settings()).ReadString("sec", "reg", ""), "1");
}

TEST_F(TemplateStartup, WithoutACommonListBothStripsAreEmptyAndTheLastTemplateIsCurrent) {
    Start();
    EXPECT_TRUE(TabsOf(*Form1->TabControl1).empty());
    EXPECT_TRUE(TabsOf(*Form2->TabControl1).empty());
    EXPECT_TRUE(Form2->MemTableEh1->Eof() || Form2->MemTableEh1->RecNo() == Form2->MemTableEh1->RecordCount());
    EXPECT_EQ(Form2->Edit1->Text(), "");
}

TEST_F(TemplateStartup, TheFirstCommonTemplateBecomesCurrentInBothDatasets) {
    Start({"圆通电子面单", "中通电子面单"});
    EXPECT_EQ(TabsOf(*Form1->TabControl1), (std::vector<std::string>{"圆通电子面单", "中通电子面单"}));
    EXPECT_EQ(TabsOf(*Form2->TabControl1), TabsOf(*Form1->TabControl1));
    EXPECT_EQ(Form1->TabControl1->TabIndex(), 0);
    EXPECT_EQ(Form2->Edit1->Text(), "圆通电子面单");
    // The query stays on it; the restore of the last shop after the login has since scanned the
    // tabs for the offline account with the memory copy.
    EXPECT_EQ(Form2->ADOQuery1->FieldByName("name")->AsString(), "圆通电子面单");
    // Both strips are as high as their rows, the last row whole too.
    for (TTabControl* strip : {Form1->TabControl1, Form2->TabControl1})
        EXPECT_EQ(strip->Height(), strip->RowCount() * strip->TabHeight()) << strip->Owner()->Name();
}

TEST_F(TemplateStartup, TheMainWindowsTemplateStripsStartAtTheirTop) {
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) many.push_back("常用模板" + std::to_string(i));
    Start(many);
    Form1->Show();
    QCoreApplication::processEvents();
    for (TScrollBox* box : {Form1->ScrollBox1, Form1->ScrollBox2}) SetVertScrollPosition(*box, 1000);
    ASSERT_GT(VertScrollPosition(*Form1->ScrollBox1), 0) << "forty tabs take more rows than the strip shows";
    Form2->FormCreate(Form2);
    EXPECT_EQ(VertScrollPosition(*Form1->ScrollBox1), 0);
    EXPECT_EQ(VertScrollPosition(*Form1->ScrollBox2), 0);
}

TEST_F(TemplateStartup, StaleNamesAndACountPastTheKeysStayAsTabs) {
    TIniFile ini(Settings());
    ini.WriteString("sec", "item0", "已删除的模板");
    ini.WriteInteger("sec", "count", 3);
    program_.Start();
    EXPECT_EQ(TabsOf(*Form1->TabControl1), (std::vector<std::string>{"已删除的模板", "", ""}));
    EXPECT_EQ(Form2->MemTableEh1->RecNo(), Form2->MemTableEh1->RecordCount()) << "left on the last row";
    EXPECT_EQ(Form2->Edit1->Text(), "");
}

TEST_F(TemplateStartup, PresetsTheDesignerForTheScreen) {
    Start();
    const std::string file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
                             "/Quillark/PrintDesigner.ini";
    ASSERT_EQ(file.rfind(folder_.Path().string(), 0), 0u) << "the test's own folder";
    TIniFile designer(file);
    const std::string x = Screen->Width() > 985 ? "985" : std::to_string(Screen->Width() - 208);
    EXPECT_EQ(designer.ReadString("InspectorForm", "XPosition", ""), x);
    EXPECT_EQ(designer.ReadString("InsertFieldsForm", "XPosition", ""), x);
    EXPECT_EQ(designer.ReadString("InspectorForm", "YPosition", ""), "165");
    EXPECT_EQ(designer.ReadString("DesignerForm", "LocalizedPropertyName", ""), "1");
    EXPECT_EQ(designer.ReadString("DesignerForm", "GridShow", ""), "0");
}

}  // namespace

namespace {

TEST(TemplateCatalogueSchema, AMissingColumnHandsOverToTheUpdater) {
    qlktest::ProgramFolder folder;
    qlktest::Execute(folder.OrderDb(), "alter table report drop column pturl");
    std::ofstream(folder.File("qlkup")).put('\n');
    qlktest::StartedProgram program(folder);
    program.Start(false);
    ASSERT_FALSE(program.Shell().Starts().empty());
    EXPECT_EQ(program.Shell().Starts()[0].program, folder.File("qlkup").string());
    EXPECT_EQ(program.Shell().Starts()[0].arguments.at(0), "3283");
    EXPECT_EQ(Form1->UpdaterStarted, 1);
}

}  // namespace
