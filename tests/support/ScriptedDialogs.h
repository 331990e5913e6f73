#pragma once
// Test seams for the forms layer: message boxes, file dialogs and modal forms answered from a
// script, recorded program starts and document opens, and a tick count the test moves.
// A dialog the test did not script fails the running test at once and gets a safe answer.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/System.h"
#include "platform/vcl/Dialogs.h"

class TCustomForm;

namespace qlktest {

struct ShownMessage {
    std::string text;
    std::string caption;
    unsigned flags = 0;
};

class ScriptedDialogs : public qlk::vcl::DialogHost {
public:
    ScriptedDialogs();
    // Answers still queued fail the test: the code did not show what the test expected.
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // The next message box gets this answer (IDOK, IDYES, IDNO ...); `whileShown` first looks at
    // the windows as the user sees them behind the box.
    ScriptedDialogs& AnswerMessage(int answer = IDOK, std::function<void()> whileShown = {});
    // The next file dialog returns this file, or is cancelled with std::nullopt.
    ScriptedDialogs& AnswerFile(std::optional<std::string> file);
    // The next modal form is handed to `drive`, which fills it and sets its modal result (or
    // presses a button that does).
    ScriptedDialogs& AnswerModal(std::function<void(TCustomForm& form)> drive);

    const std::vector<ShownMessage>& Messages() const { return messages_; }
    std::vector<std::string> MessageTexts() const;
    const std::vector<qlk::vcl::FileRequest>& FileDialogs() const { return files_; }
    // Names of the forms shown modally, in order.
    const std::vector<std::string>& ModalForms() const { return modals_; }

    int Message(const qlk::vcl::MessageRequest& request) override;
    std::optional<std::string> File(const qlk::vcl::FileRequest& request) override;
    bool RunModal(TCustomForm& form) override;

private:
    qlk::vcl::DialogHost* previous_;
    struct MessageAnswer {
        int answer;
        std::function<void()> whileShown;
    };
    std::deque<MessageAnswer> messageAnswers_;
    std::deque<std::optional<std::string>> fileAnswers_;
    std::deque<std::function<void(TCustomForm&)>> modalDrivers_;
    std::vector<ShownMessage> messages_;
    std::vector<qlk::vcl::FileRequest> files_;
    std::vector<std::string> modals_;
};

// Program starts and document opens are recorded instead of done.
class RecordedShell {
public:
    RecordedShell();
    ~RecordedShell();
    RecordedShell(const RecordedShell&) = delete;
    RecordedShell& operator=(const RecordedShell&) = delete;

    const std::vector<qlk::os::ProgramStart>& Starts() const { return starts_; }
    const std::vector<std::string>& Opened() const { return opened_; }
    // What the next starts and opens report.
    void SetSucceeds(bool ok) { succeeds_ = ok; }

private:
    std::vector<qlk::os::ProgramStart> starts_;
    std::vector<std::string> opened_;
    bool succeeds_ = true;
    qlk::os::ProgramStarter previousStarter_;
    qlk::os::DocumentOpener previousOpener_;
};

// GetTickCount follows this clock while the object lives.
class FakeTicks {
public:
    explicit FakeTicks(std::uint64_t start = 1'000'000);
    ~FakeTicks();
    FakeTicks(const FakeTicks&) = delete;
    FakeTicks& operator=(const FakeTicks&) = delete;

    std::uint64_t Now() const { return now_; }
    void Set(std::uint64_t ms) { now_ = ms; }
    void Advance(std::uint64_t ms) { now_ += ms; }

private:
    std::uint64_t now_;
    qlk::os::TickSource previous_;
};

}  // namespace qlktest
