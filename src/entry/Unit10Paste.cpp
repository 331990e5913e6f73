// The paste box: a buyer's text pasted, split by the chosen format into goods and recipient, the
// recipient recognised into the fields and the region checked against the region table.
#include <fstream>
#include <iterator>

#include "core/Failures.h"
#include "core/Unit1.h"
#include "core/domain/RegionCharacters.h"
#include "entry/Unit10.h"
#include "platform/os/Log.h"
#include "platform/text/Gbk.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"

using qlk::entry::RecipientFields;

namespace {

// The surname list beside the program; empty when it is missing.
std::string ReadSurnames(const std::string& appDir) {
    std::ifstream in(appDir + "nav.dc", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Gbk(const std::string& utf8) { return qlk::gbk::FromUtf8(utf8); }
std::string Utf8(const std::string& gbk) { return qlk::gbk::ToUtf8(gbk); }

}  // namespace

void TForm10::BindPasteEvents() {
    Memo1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState shift, int x, int y) {
        Memo1MouseDown(s, b, shift, x, y);
    };
    Memo1->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { Memo1KeyDown(s, key, shift); };
    Memo1->OnChange = [this](TObject* s) { Memo1Change(s); };
    SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
}

// The clipboard's text is read as Unicode: a paste needs no repair, only the line breaks after it.
void TForm10::Memo1MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    if (button == mbRight) PastePending = 1;
}

void TForm10::Memo1KeyDown(TObject*, WORD& key, TShiftState shift) {
    if (key == 'V' && (shift & ssCtrl)) PastePending = 1;
}

void TForm10::Memo1Change(TObject*) {
    if (PastePending != 1) return;
    PastePending = 0;
    PasteText = qlk::entry::PastedLineBreaks(Memo1->Text());
    Memo1->SetText(PasteText);
}

void TForm10::SpeedButton5Click(TObject*) {
    Memo1->Clear();
    PastePending = 1;
    try {
        Memo1->SetText(qlk::entry::PastedLineBreaks(Clipboard()->AsText()));
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("reading the clipboard into the paste box", e);
        Memo1->PasteFromClipboard();
    }
    // An empty clipboard changes nothing, so no change handler has ended the paste.
    PastePending = 0;
    if (!Memo1->Text().empty()) SpeedButton4Click(SpeedButton4);
}

const qlk::entry::RegionTables& TForm10::Regions() {
    if (!regions_)
        regions_ = std::make_unique<qlk::entry::RegionTables>(
            qlk::entry::LoadRegionTables(*Form1->ADOConnection2, *Form1->ADOConnection1));
    return *regions_;
}

template <typename Run>
void TForm10::Recognizing(Run run) {
    RecognitionRun context{&Regions(), ReadSurnames(Form1->AppDir)};
    struct Current {
        RecognitionRun*& run;
        ~Current() { run = nullptr; }
    } current{run_ = &context};
    run();
    if (context.surnamesMissing) ShowMessage("文件缺失，请重新安装程序！");
}

void TForm10::SpeedButton4Click(TObject*) {
    if (Memo1->Text().empty()) return SpeedButton5Click(SpeedButton5);
    Modified = 1;
    qlk::entry::ClearList(ComboBox2);
    qlk::entry::ClearList(ComboBox3);
    PasteText = Trim(Memo1->Text());
    const qlk::entry::PasteParts parts = qlk::entry::SplitPaste(PasteText, Form1->PasteFormat);
    if (parts.hasGoods) {
        Recognition.snapshot = Gbk(parts.goods);
        ComboBox5->SetText(parts.goods);
        WriteLineField("品名", parts.goods);
    }
    Recognition.depth = 0;
    std::vector<std::string> messages;
    Recognizing([&] {
        radaddr3(parts.recipient);
        RecipientFields fields = RecipientOnForm();
        messages = qlk::entry::CheckRegion(Regions(), fields);
        ShowRecipient(fields);
    });
    for (const std::string& message : messages) ShowMessage(message);
}

RecipientFields TForm10::RecipientOnForm() const {
    RecipientFields f;
    f.province = Gbk(ComboBox1->Text());
    f.city = Gbk(ComboBox2->Text());
    f.district = Gbk(ComboBox3->Text());
    f.street = Gbk(Edit11->Text());
    f.detail = Gbk(Edit9->Text());
    f.name = Gbk(Edit5->Text());
    f.mobile = Gbk(Edit13->Text());
    f.landline = Gbk(Edit14->Text());
    f.senderName = Gbk(ComboBox4->Text());
    f.senderPhone = Gbk(Edit7->Text());
    return f;
}

// Writes the fields that changed, in the order recognition fills them, so their change handlers
// run as for a typed value.
void TForm10::ShowRecipient(const RecipientFields& f) {
    const RecipientFields shown = RecipientOnForm();
    auto put = [](auto* control, const std::string& now, const std::string& before) {
        if (now != before) control->SetText(Utf8(now));
    };
    put(ComboBox4, f.senderName, shown.senderName);
    put(Edit7, f.senderPhone, shown.senderPhone);
    put(Edit13, f.mobile, shown.mobile);
    put(Edit14, f.landline, shown.landline);
    put(Edit5, f.name, shown.name);
    put(ComboBox1, f.province, shown.province);
    put(ComboBox2, f.city, shown.city);
    put(ComboBox3, f.district, shown.district);
    put(Edit11, f.street, shown.street);
    put(Edit9, f.detail, shown.detail);
}

namespace {

// Recognition reads region names in the region table's characters; the text keeps its own
// elsewhere. A character keeps its width in GBK, so a name, street or detail found at a place of
// the simplified text reads the pasted text's own characters at that place.
struct RegionReading {
    explicit RegionReading(const std::string& utf8)
        : own(Gbk(utf8)), simplified(Gbk(qlk::core::SimplifiedRegionCharacters(utf8))) {}
    void KeepOwnCharacters(RecipientFields& fields) const {
        if (own == simplified || own.size() != simplified.size()) return;
        for (std::string* text : {&fields.name, &fields.street, &fields.detail}) {
            const std::size_t at = text->empty() ? std::string::npos : simplified.find(*text);
            if (at != std::string::npos) *text = own.substr(at, text->size());
        }
    }
    std::string own, simplified;
};

}  // namespace

void TForm10::radaddr3(std::string text) {
    if (!run_) return Recognizing([&] { radaddr3(std::move(text)); });
    RecipientFields fields = RecipientOnForm();
    const qlk::entry::Recognizer recognizer(*run_->regions, run_->surnames);
    const RegionReading reading(text), box(Memo1->Text());
    if (recognizer.Recognize(reading.simplified, box.simplified, fields, Recognition).surnamesMissing)
        run_->surnamesMissing = true;
    // A restarted recognition reads the paste box.
    reading.KeepOwnCharacters(fields);
    box.KeepOwnCharacters(fields);
    ShowRecipient(fields);
}

std::string TForm10::rname(std::string window) {
    if (!run_) {
        std::string name;
        Recognizing([&] { name = rname(std::move(window)); });
        return name;
    }
    const qlk::entry::Recognizer recognizer(*run_->regions, run_->surnames);
    qlk::entry::RecognitionOutcome outcome;
    const std::string name = recognizer.RecognizeName(Gbk(window), Recognition, outcome);
    if (outcome.surnamesMissing) run_->surnamesMissing = true;
    return Utf8(name);
}

void TForm10::addr(std::string text) {
    if (!run_) return Recognizing([&] { addr(std::move(text)); });
    RecipientFields fields = RecipientOnForm();
    const qlk::entry::Recognizer recognizer(*run_->regions, run_->surnames);
    qlk::entry::RecognitionOutcome outcome;
    const RegionReading reading(text), box(Memo1->Text());
    recognizer.SplitAddress(reading.simplified, box.simplified, fields, Recognition, outcome);
    if (outcome.surnamesMissing) run_->surnamesMissing = true;
    reading.KeepOwnCharacters(fields);
    box.KeepOwnCharacters(fields);
    ShowRecipient(fields);
}
