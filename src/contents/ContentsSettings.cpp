#include "contents/ContentsSettings.h"

#include "core/Settings.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"

namespace qlk::contents {

namespace {

const char* const kOptionSection = "secna";
const char* const kWordSection = "secl2";

std::string Flag(const TCheckBox* box) { return box->Checked() ? "1" : "0"; }

// A ticked option box next to 多项 takes the style back from 品名加等 to line breaks.
void KeepSeparatorForDetails(TForm1& form, const TCheckBox* clicked) {
    form.ContentsFormatChanged = 1;
    if (clicked->Checked() && form.ComboBox12->ItemIndex() == kNamePlusDeng && form.CheckBox45->Checked())
        form.ComboBox12->SetItemIndex(kLineBreak);
}

}  // namespace

ContentsOptions ContentsOptionsOf(TForm1& form) {
    ContentsOptions o;
    o.name = form.CheckBox40->Checked();
    o.spec = form.CheckBox41->Checked();
    o.code = form.CheckBox42->Checked();
    o.quantity = form.CheckBox43->Checked();
    o.numbering = form.CheckBox44->Checked();
    o.multi = form.CheckBox45->Checked();
    o.separatorStyle = form.ComboBox12->ItemIndex();
    o.shortNames = form.CheckBox84->Checked();
    const TStrings& words = *form.ListBox2->Items();
    for (int i = 0; i < words.Count(); ++i) o.filterWords.push_back(words.Strings(i));
    return o;
}

GoodsCatalogue CatalogueOf(TDataSet& goods) {
    std::vector<GoodsEntry> entries;
    if (!goods.Active()) return GoodsCatalogue();
    const int zid = goods.FieldByName("zid")->Index();
    const int title = goods.FieldByName("品名")->Index();
    const int shortName = goods.FieldByName("简称")->Index();
    entries.reserve(static_cast<std::size_t>(goods.RecordCount()));
    for (int row = 0; row < goods.RecordCount(); ++row)
        entries.push_back({goods.RowValue(row, zid).ToString(), goods.RowValue(row, title).ToString(),
                           goods.RowValue(row, shortName).ToString()});
    return GoodsCatalogue(std::move(entries));
}

ContentsLine ContentsLineOf(const TDataSet& order) {
    static const std::vector<std::string> columns = SplitFieldNames(StringReplace(kContentsColumns, ",", ";"));
    return ContentsLineFrom(
        [&](int column) { return order.FieldByName(columns[static_cast<std::size_t>(column)])->AsString(); });
}

void RebuildListContents(TForm1& form) {
    if (form.FilterWordsChanged != 1 && form.ContentsFormatChanged != 1) return;
    {
        TIniFile settings(qlk::core::SettingsFile(form.AppDir));
        TIniFile* previous = form.OpenSettings;
        form.OpenSettings = &settings;
        form.setsave();
        form.OpenSettings = previous;
    }
    const ContentsSteps steps{.spec = form.FilterWordsChanged == 1, .text = form.ContentsFormatChanged == 1};
    TDataSet& orders = *form.ADOQuery1;
    if (orders.Active() && !orders.IsEmpty()) {
        std::vector<ContentsLine> rows;
        rows.reserve(static_cast<std::size_t>(orders.RecordCount()));
        orders.DisableControls();
        struct Enable {
            TDataSet& set;
            ~Enable() { set.EnableControls(); }
        } enable{orders};
        for (orders.First(); !orders.Eof(); orders.Next()) rows.push_back(ContentsLineOf(orders));
        const std::vector<ComposedLine> composed =
            ComposeRows(rows, ContentsOptionsOf(form), kRebuildPolicy, CatalogueOf(*form.ADOQuery4), steps);
        try {
            TADOTransaction transaction(form.ADOConnection2);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const ContentsLine& was = rows[i];
                const ComposedLine& now = composed[i];
                if (now.name == was.name && now.spec == was.spec && now.contents == was.contents) continue;
                orders.SetRecNo(static_cast<int>(i) + 1);
                orders.Edit();
                orders.FieldByName("品名")->SetAsString(now.name);
                orders.FieldByName("规格")->SetAsString(now.spec);
                orders.FieldByName("内件信息")->SetAsString(now.contents);
                orders.Post();
            }
            transaction.Commit();
        } catch (...) {
            // The list must show what the file holds again, not the rows written before the failure.
            orders.Close();
            orders.Open();
            throw;
        }
    }
    form.FilterWordsChanged = 0;
    form.ContentsFormatChanged = 0;
}

}  // namespace qlk::contents

using qlk::contents::KeepSeparatorForDetails;

void TForm1::CheckBox40Click(TObject*) { ContentsFormatChanged = 1; }
void TForm1::CheckBox41Click(TObject*) { KeepSeparatorForDetails(*this, CheckBox41); }
void TForm1::CheckBox42Click(TObject*) { KeepSeparatorForDetails(*this, CheckBox42); }
void TForm1::CheckBox43Click(TObject*) { KeepSeparatorForDetails(*this, CheckBox43); }
void TForm1::CheckBox44Click(TObject*) { ContentsFormatChanged = 1; }
void TForm1::CheckBox84Click(TObject*) { ContentsFormatChanged = 1; }
void TForm1::ComboBox12Select(TObject*) { ContentsFormatChanged = 1; }

// 品名加等 names only the first title: with 多项 on, the other details would be lost anyway.
void TForm1::CheckBox45Click(TObject*) {
    ContentsFormatChanged = 1;
    if (ComboBox12->ItemIndex() != qlk::contents::kNamePlusDeng || !CheckBox45->Checked()) return;
    CheckBox40->SetChecked(true);
    CheckBox41->SetChecked(false);
    CheckBox42->SetChecked(false);
    CheckBox43->SetChecked(false);
}

void TForm1::SpeedButton27Click(TObject*) {
    Edit15->SetText(StringReplace(Edit15->Text(), "：", ":"));
    ListBox2->Items()->Add(Edit15->Text());
    FilterWordsChanged = 1;
}

void TForm1::SpeedButton28Click(TObject*) {
    const int selected = ListBox2->ItemIndex();
    if (selected >= 0) ListBox2->Items()->Delete(selected);
    FilterWordsChanged = 1;
    ContentsFormatChanged = 1;
}

void TForm1::ListBox2Click(TObject*) {
    const int selected = ListBox2->ItemIndex();
    if (selected >= 0) Edit15->SetText(ListBox2->Items()->Strings(selected));
}

void TForm1::setsave() {
    std::unique_ptr<TIniFile> own;
    TIniFile* settings = OpenSettings;
    if (!settings) {
        own = std::make_unique<TIniFile>(qlk::core::SettingsFile(AppDir));
        settings = own.get();
    }
    using qlk::contents::Flag;
    if (FilterWordsChanged == 1) qlk::core::WriteList(*settings, qlk::contents::kWordSection, *ListBox2->Items());
    if (ContentsFormatChanged == 1) {
        const char* const section = qlk::contents::kOptionSection;
        const TCheckBox* boxes[] = {CheckBox40, CheckBox41, CheckBox42, CheckBox43, CheckBox44, CheckBox45};
        for (int i = 0; i < 6; ++i) settings->WriteString(section, "item" + std::to_string(i + 1), Flag(boxes[i]));
        settings->WriteString(section, "item7", std::to_string(ComboBox12->ItemIndex()));
        settings->WriteString(section, "item8", Flag(CheckBox84));
    }
}
