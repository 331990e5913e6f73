#include "platform/vcl/Responsive.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <thread>

#include "platform/vcl/Controls.h"

namespace qlk::vcl {

namespace {

int working = 0;

// Takes every user input event that is not meant for one of the allowed widgets.
class InputGate : public QObject {
public:
    explicit InputGate(const std::vector<TControl*>& allowed) {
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
        return true;
    }

private:
    bool Allowed(QObject* receiver) const {
        auto* widget = qobject_cast<QWidget*>(receiver);
        for (QWidget* allowed : allowed_)
            if (widget && (widget == allowed || allowed->isAncestorOf(widget))) return true;
        return false;
    }
    std::vector<QWidget*> allowed_;
};

}  // namespace

bool WorkingWhilePainting() { return working > 0; }

void RunWhilePainting(const std::function<void()>& work, const std::vector<TControl*>& allowed,
                      const std::function<void(int seconds)>& waiting) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    std::exception_ptr failure;
    QEventLoop loop;
    InputGate gate(allowed);
    app->installEventFilter(&gate);
    ++working;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued: the loop ends once it runs, even when it has not started yet.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    QTimer seconds;
    int waited = 0;
    if (waiting) {
        QObject::connect(&seconds, &QTimer::timeout, [&] { waiting(++waited); });
        seconds.start(1000);
    }
    loop.exec();
    seconds.stop();
    worker.join();
    --working;
    app->removeEventFilter(&gate);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace qlk::vcl
