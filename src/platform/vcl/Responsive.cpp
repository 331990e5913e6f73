#include "platform/vcl/Responsive.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/os/Threads.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

namespace qlk::vcl {

namespace {

// A handed-over piece of work that ends this fast is waited for without the event loop. The wait
// blocks rather than spins: a thread that yields in a loop is put behind every other on a busy
// machine and wakes late, while a sleeping one is woken first when its result comes.
constexpr std::chrono::microseconds kKeepAwake{1500};

int working = 0;

// Takes every user input event that is not meant for one of the allowed widgets.
class InputGate : public QObject {
public:
    InputGate(const std::vector<TControl*>& allowed, std::function<void()> closeRefused,
              std::function<void()> pressRefused)
        : closeRefused_(std::move(closeRefused)), pressRefused_(std::move(pressRefused)) {
        for (TControl* control : allowed)
            if (control && control->Widget()) allowed_.push_back(control->Widget());
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::Close: break;
        default: return false;
        }
        if (Allowed(receiver)) return false;
        event->ignore();
        if (event->type() == QEvent::Close && closeRefused_) closeRefused_();
        if (IsPress(*event) && pressRefused_) pressRefused_();
        return true;
    }

private:
    // A click or a key that would have done something; a modifier alone or a release does not.
    static bool IsPress(const QEvent& event) {
        switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: return true;
        case QEvent::KeyPress: {
            const int key = static_cast<const QKeyEvent&>(event).key();
            return key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta;
        }
        default: return false;
        }
    }
    bool Allowed(QObject* receiver) const {
        // A user's click or key reaches the native window first, which hands it on to the widget
        // under it or in focus: that hand-on is judged here again.
        if (auto* window = qobject_cast<QWindow*>(receiver)) {
            for (QWidget* allowed : allowed_)
                if (allowed->window()->windowHandle() == window) return true;
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(receiver);
        for (QWidget* allowed : allowed_)
            if (widget && (widget == allowed || allowed->isAncestorOf(widget))) return true;
        return false;
    }
    std::vector<QWidget*> allowed_;
    std::function<void()> closeRefused_;
    std::function<void()> pressRefused_;
};

// One thread that takes the UI thread's waiting work, one piece at a time, for the program's
// life; a run of short exchanges then costs no thread start.
class Worker {
public:
    Worker() : thread_([this] { Run(); }) {}
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    // False when the worker is busy (work started from inside other work). `finished` runs once
    // the worker is free again, so whoever it wakes may hand over the next piece at once.
    bool Take(std::function<void()> work, std::function<void()> finished) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_) return false;
        busy_ = true;
        work_ = std::move(work);
        finished_ = std::move(finished);
        pending_ = true;
        wake_.notify_one();
        return true;
    }

private:
    void Run() {
        for (;;) {
            std::function<void()> work, finished;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return pending_ || stopping_; });
                if (stopping_) return;
                work = std::move(work_);
                finished = std::move(finished_);
                pending_ = false;
            }
            work();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                busy_ = false;
            }
            finished();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> work_, finished_;
    bool pending_ = false;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

Worker& SharedWorker() {
    static Worker worker;
    return worker;
}

// Asks the UI thread's waiting loop to end, from the thread that did the work. By the slot's name:
// a functor's slot object would be let go on whichever thread drops it last, unseen by the race
// checker inside Qt. Never inlined: ThreadSanitizer's suppression of the hand-over through Qt's
// posted-event queue, whose lock it cannot see, names this frame.
[[gnu::noinline]] void PostLoopQuit(QEventLoop& loop) {
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
}

}  // namespace

bool WorkingWhilePainting() { return working > 0; }

void RunWhilePainting(const std::function<void()>& work, const std::vector<TControl*>& allowed,
                      const std::function<void(int seconds)>& waiting, std::chrono::milliseconds every,
                      const std::function<void()>& closeRefused, const std::function<void()>& pressRefused) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    std::exception_ptr failure;
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    bool looping = false;  // the UI thread waits in the event loop
    QEventLoop loop;
    InputGate gate(allowed, closeRefused, pressRefused);
    app->installEventFilter(&gate);
    ++working;
    auto guarded = [&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    // Under the lock the UI thread takes before it leaves: a quick piece of work ends without a
    // quit, and a quit sent to the loop (taken even if the loop has yet to start) is sent before
    // the UI thread can leave and take the loop with it.
    auto finished = [&] {
        std::lock_guard<std::mutex> lock(doneMutex);
        if (looping) PostLoopQuit(loop);
        done = true;
        doneChanged.notify_all();
    };
    std::thread own;
    if (!SharedWorker().Take(guarded, finished))
        own = std::thread([&] {
            guarded();
            finished();
        });
    bool quick = false;
    {
        std::unique_lock<std::mutex> lock(doneMutex);
        quick = doneChanged.wait_for(lock, kKeepAwake, [&] { return done; });
        looping = !quick;
    }
    if (!quick) {
        QTimer seconds;
        int waited = 0;
        if (waiting) {
            QObject::connect(&seconds, &QTimer::timeout, [&] { waiting(++waited); });
            seconds.start(every);
        }
        loop.exec();
    }
    if (own.joinable()) own.join();
    {
        std::unique_lock<std::mutex> lock(doneMutex);
        doneChanged.wait(lock, [&] { return done; });
    }
    --working;
    app->removeEventFilter(&gate);
    if (failure) std::rethrow_exception(failure);
}

TAsideWait AsideWhilePainting(TLabel* notice, std::function<std::string(long long)> text, TControl* stop,
                              std::function<void()> closeRefused, std::string afterPress) {
    return [notice, text = std::move(text), stop, closeRefused = std::move(closeRefused),
            afterPress = std::move(afterPress)](const std::function<void()>& work,
                                                const std::atomic<long long>& rowsDone) {
        const TThread::SynchronizeHold held;
        bool shown = false;
        bool pressed = false;
        auto show = [&](int) {
            if (!notice) return;
            notice->SetCaption(pressed ? afterPress : text(rowsDone.load(std::memory_order_relaxed)));
            if (!shown) {
                notice->BringToFront();
                notice->Show();
                if (stop) {
                    stop->BringToFront();
                    stop->Show();
                }
                shown = true;
            }
        };
        auto hide = [&] {
            if (!shown) return;
            notice->Hide();
            if (stop) stop->Hide();
        };
        // The user is told at once what the window waits for, and that it is to be waited for.
        std::function<void()> pressRefused;
        if (!afterPress.empty())
            pressRefused = [&] {
                pressed = true;
                show(0);
            };
        std::vector<TControl*> allowed;
        if (stop) allowed.push_back(stop);
        try {
            RunWhilePainting(work, allowed, show, std::chrono::milliseconds(200), closeRefused, pressRefused);
        } catch (...) {
            hide();
            throw;
        }
        hide();
    };
}

}  // namespace qlk::vcl
