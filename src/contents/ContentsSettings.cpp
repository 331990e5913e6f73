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
void KeepSeparatorForDetails(TComboBox& style, const TCheckBox& multi, const TCheckBox& clicked) {
    if (clicked.Checked() && style.ItemIndex() == kNamePlusDeng && multi.Checked()) style.SetItemIndex(kLineBreak);
}

}  // namespace

}  // namespace qlk::contents

using qlk::contents::ContentsOptions;

ContentsOptions TForm1::ContentsOptionsShown() const {
    ContentsOptions o;
    o.name = CheckBox40->Checked();
    o.spec = CheckBox41->Checked();
    o.code = CheckBox42->Checked();
    o.quantity = CheckBox43->Checked();
    o.numbering = CheckBox44->Checked();
    o.multi = CheckBox45->Checked();
    o.separatorStyle = ComboBox12->ItemIndex();
    o.shortNames = CheckBox84->Checked();
    const TStrings& words = *ListBox2->Items();
    for (int i = 0; i < words.Count(); ++i) o.filterWords.push_back(words.Strings(i));
    return o;
}

void TForm1::RebuildListContents() {
    if (FilterWordsChanged != 1 && ContentsFormatChanged != 1) return;
    {
        TIniFile settings(qlk::core::SettingsFile(AppDir));
        TIniFile* previous = OpenSettings;
        OpenSettings = &settings;
        setsave();
        OpenSettings = previous;
    }
    const qlk::contents::ContentsSteps steps{.spec = FilterWordsChanged == 1, .text = ContentsFormatChanged == 1};
    qlk::contents::RewriteListContents(*ADOQuery1, *ADOConnection2, ContentsOptionsShown(),
                                       qlk::contents::CatalogueOf(*ADOQuery4), steps);
    FilterWordsChanged = 0;
    ContentsFormatChanged = 0;
}

void TForm1::CheckBox40Click(TObject*) { ContentsFormatChanged = 1; }
void TForm1::CheckBox41Click(TObject*) {
    ContentsFormatChanged = 1;
    qlk::contents::KeepSeparatorForDetails(*ComboBox12, *CheckBox45, *CheckBox41);
}
void TForm1::CheckBox42Click(TObject*) {
    ContentsFormatChanged = 1;
    qlk::contents::KeepSeparatorForDetails(*ComboBox12, *CheckBox45, *CheckBox42);
}
void TForm1::CheckBox43Click(TObject*) {
    ContentsFormatChanged = 1;
    qlk::contents::KeepSeparatorForDetails(*ComboBox12, *CheckBox45, *CheckBox43);
}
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
