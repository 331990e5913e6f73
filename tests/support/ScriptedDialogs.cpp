#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"

namespace qlktest {
namespace {

int SafeAnswer(unsigned flags) {
    switch (flags & 0xF) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    default: return IDCANCEL;
    }
}

// Any dialog reaching this host was not scripted by the test.
class RefusingDialogs : public qlk::vcl::DialogHost {
public:
    int Message(const qlk::vcl::MessageRequest& r) override {
        ADD_FAILURE() << "unscripted message box: \"" << r.text << "\" (caption \"" << r.caption << "\")";
        return SafeAnswer(r.flags);
    }
    std::optional<std::string> File(const qlk::vcl::FileRequest& r) override {
        ADD_FAILURE() << "unscripted " << (r.save ? "save" : "open") << " dialog, filter \"" << r.filter << "\"";
        return std::nullopt;
    }
    bool RunModal(TCustomForm& form) override {
        ADD_FAILURE() << "unscripted modal form " << form.Name() << " (\"" << form.Caption() << "\")";
        form.SetModalResult(mrCancel);
        return true;
    }
};

RefusingDialogs& Refusing() {
    static RefusingDialogs refusing;
    return refusing;
}

// Every test program that links this file refuses real dialogs, scripted or not.
const bool installed = [] {
    qlk::vcl::SetDialogHost(&Refusing());
    return true;
}();

qlk::vcl::DialogHost* CurrentHost() { return &qlk::vcl::Dialogs(); }

}  // namespace

ScriptedDialogs::ScriptedDialogs() : previous_(CurrentHost()) {
    (void)installed;
    qlk::vcl::SetDialogHost(this);
}

ScriptedDialogs::~ScriptedDialogs() {
    qlk::vcl::SetDialogHost(previous_);
    EXPECT_TRUE(messageAnswers_.empty()) << messageAnswers_.size() << " scripted message answer(s) not used";
    EXPECT_TRUE(fileAnswers_.empty()) << fileAnswers_.size() << " scripted file answer(s) not used";
    EXPECT_TRUE(modalDrivers_.empty()) << modalDrivers_.size() << " scripted modal form(s) not shown";
}

ScriptedDialogs& ScriptedDialogs::AnswerMessage(int answer, std::function<void()> whileShown) {
    messageAnswers_.push_back({answer, std::move(whileShown)});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::AnswerFile(std::optional<std::string> file) {
    fileAnswers_.push_back(std::move(file));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::AnswerModal(std::function<void(TCustomForm&)> drive) {
    modalDrivers_.push_back(std::move(drive));
    return *this;
}

std::vector<std::string> ScriptedDialogs::MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : messages_) texts.push_back(m.text);
    return texts;
}

int ScriptedDialogs::Message(const qlk::vcl::MessageRequest& request) {
    messages_.push_back({request.text, request.caption, request.flags});
    if (messageAnswers_.empty()) return Refusing().Message(request);
    const MessageAnswer answer = messageAnswers_.front();
    messageAnswers_.pop_front();
    if (answer.whileShown) answer.whileShown();
    return answer.answer;
}

std::optional<std::string> ScriptedDialogs::File(const qlk::vcl::FileRequest& request) {
    files_.push_back(request);
    if (fileAnswers_.empty()) return Refusing().File(request);
    auto answer = fileAnswers_.front();
    fileAnswers_.pop_front();
    return answer;
}

bool ScriptedDialogs::RunModal(TCustomForm& form) {
    modals_.push_back(form.Name());
    if (modalDrivers_.empty()) return Refusing().RunModal(form);
    auto drive = std::move(modalDrivers_.front());
    modalDrivers_.pop_front();
    try {
        drive(form);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "modal form " << form.Name() << " raised: " << e.what();
    }
    EXPECT_NE(form.ModalResult(), mrNone) << "the script left modal form " << form.Name() << " open";
    return true;
}

RecordedShell::RecordedShell() {
    previousStarter_ = qlk::os::SetProgramStarter([this](const qlk::os::ProgramStart& s) {
        starts_.push_back(s);
        return succeeds_;
    });
    previousOpener_ = qlk::os::SetDocumentOpener([this](const std::string& target) {
        opened_.push_back(target);
        return succeeds_;
    });
}

RecordedShell::~RecordedShell() {
    qlk::os::SetProgramStarter(previousStarter_);
    qlk::os::SetDocumentOpener(previousOpener_);
}

FakeTicks::FakeTicks(std::uint64_t start) : now_(start) {
    previous_ = qlk::os::SetTickSource([this] { return now_; });
}

FakeTicks::~FakeTicks() { qlk::os::SetTickSource(previous_); }

}  // namespace qlktest
