#include "platform/printlink/PrinterLibrary.h"

#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <atomic>
#include <future>
#include <mutex>

#include "platform/os/Log.h"

namespace qlk::printlink {

namespace detail {

// An answer that the link's thread gives once, and the caller waits for a bounded time.
template <typename T>
class Answer {
public:
    void Give(T value) {
        if (!given_.exchange(true)) promise_.set_value(std::move(value));
    }
    bool Given() const { return given_; }
    std::future<T> Future() { return promise_.get_future(); }

private:
    std::promise<T> promise_;
    std::atomic<bool> given_{false};
};

template <typename T>
T Await(std::future<T> future, std::chrono::milliseconds timeout, T fallback) {
    return future.wait_for(timeout) == std::future_status::ready ? future.get() : fallback;
}

// A thread with an event loop and an object living in it that the calls run on.
class LinkThread {
public:
    LinkThread() {
        context_ = new QObject;
        context_->moveToThread(&thread_);
        thread_.setObjectName("print link");
        thread_.start();
    }
    ~LinkThread() {
        QObject* context = context_;
        Run([context] { delete context; }, std::chrono::seconds(5));
        thread_.quit();
        thread_.wait(5000);
    }
    QObject* Context() const { return context_; }
    bool OnThisThread() const { return QThread::currentThread() == &thread_; }
    void Post(std::function<void()> fn) { QMetaObject::invokeMethod(context_, std::move(fn), Qt::QueuedConnection); }
    // Runs `fn` there and waits for it at most `timeout`.
    void Run(std::function<void()> fn, std::chrono::milliseconds timeout) {
        auto done = std::make_shared<Answer<bool>>();
        auto future = done->Future();
        Post([fn = std::move(fn), done] {
            fn();
            done->Give(true);
        });
        Await(std::move(future), timeout, false);
    }

private:
    QThread thread_;
    QObject* context_;
};

}  // namespace detail

using detail::Answer;
using detail::Await;
using detail::LinkThread;

class PrinterLibrary::Link {
public:
    explicit Link(LinkTimeouts timeouts) : timeouts_(timeouts) {}

    void Open(const std::string& address) {
        auto opened = std::make_shared<Answer<bool>>();
        auto future = opened->Future();
        thread_.Post([this, address, opened] {
            Drop();
            socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, thread_.Context());
            socket_->setMaxAllowedIncomingMessageSize(timeouts_.maxMessageBytes);
            socket_->setMaxAllowedIncomingFrameSize(timeouts_.maxMessageBytes);
            QObject::connect(socket_, &QWebSocket::connected, thread_.Context(), [opened] { opened->Give(true); });
            QObject::connect(socket_, &QWebSocket::disconnected, thread_.Context(), [opened] { opened->Give(false); });
            QObject::connect(socket_, &QWebSocket::textMessageReceived, thread_.Context(),
                             [this](const QString& text) { Deliver(text.toUtf8()); });
            socket_->open(QUrl(QString::fromStdString(address)));
        });
        if (!Await(std::move(future), timeouts_.connect, false))
            qlk::os::Log("print link: no connection to the print component yet");
    }

    int Send(const std::string& text) {
        if (thread_.OnThisThread()) {
            qlk::os::Log("print link: a send from the link's own thread was refused");
            return -1;
        }
        auto sent = std::make_shared<Answer<int>>();
        auto future = sent->Future();
        thread_.Post([this, text, sent] {
            QWebSocket* socket = socket_;
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) return sent->Give(-1);
            // The text goes out only once the component has shown it still reads, so a text that
            // fails here was never delivered and may be sent again.
            auto pong = std::make_shared<QMetaObject::Connection>();
            auto broke = std::make_shared<QMetaObject::Connection>();
            auto finish = [pong, broke] {
                QObject::disconnect(*pong);
                QObject::disconnect(*broke);
            };
            *pong = QObject::connect(socket, &QWebSocket::pong, thread_.Context(),
                                     [socket, text, sent, finish](quint64, const QByteArray&) {
                                         finish();
                                         const qint64 written = socket->sendTextMessage(QString::fromStdString(text));
                                         socket->flush();
                                         sent->Give(written < 0 ? -1 : static_cast<int>(written));
                                     });
            *broke = QObject::connect(socket, &QWebSocket::disconnected, thread_.Context(), [sent, finish] {
                finish();
                sent->Give(-1);
            });
            QTimer::singleShot(timeouts_.send, thread_.Context(), [sent, finish] {
                finish();
                sent->Give(-1);
            });
            socket->ping();
        });
        // A little longer than the link's own time-out, which answers first.
        return Await(std::move(future), timeouts_.send + std::chrono::milliseconds(500), -1);
    }

    void Close() {
        thread_.Run([this] { Drop(); }, timeouts_.connect);
    }

    void SetCallback(ReceiveCallback callback) {
        std::lock_guard<std::mutex> lock(mutex_);
        callback_ = std::move(callback);
    }

private:
    // On the link's thread: the connection goes, and nothing of it is delivered any more.
    void Drop() {
        if (!socket_) return;
        QWebSocket* socket = socket_;
        socket_ = nullptr;
        socket->disconnect(thread_.Context());
        socket->close();
        socket->deleteLater();
    }

    void Deliver(const QByteArray& text) {
        if (static_cast<std::size_t>(text.size()) > timeouts_.maxMessageBytes) {
            qlk::os::Log("print link: a message of " + std::to_string(text.size()) + " bytes was refused");
            return;
        }
        ReceiveCallback callback;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            callback = callback_;
        }
        if (callback) callback(text.constData());
    }

    LinkTimeouts timeouts_;
    std::mutex mutex_;
    ReceiveCallback callback_;
    QWebSocket* socket_ = nullptr;  // used on the link's thread only
    // Last, so the thread ends before the members its calls use.
    LinkThread thread_;
};

PrinterLibrary::PrinterLibrary(LinkTimeouts timeouts) : link_(std::make_unique<Link>(timeouts)) {}

PrinterLibrary::~PrinterLibrary() {
    link_->SetCallback({});
    link_->Close();
}

void PrinterLibrary::initPrinterManager(const std::string& address) { link_->Open(address); }
void PrinterLibrary::setRecvDataCallback(ReceiveCallback callback) { link_->SetCallback(std::move(callback)); }
int PrinterLibrary::sendMessage(const std::string& text) { return link_->Send(text); }
void PrinterLibrary::closePrinterManager() { link_->Close(); }

bool ComponentListening(const std::string& address, std::chrono::milliseconds timeout) {
    LinkThread thread;
    auto answered = std::make_shared<Answer<bool>>();
    auto future = answered->Future();
    thread.Post([&thread, address, answered] {
        auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, thread.Context());
        QObject::connect(socket, &QWebSocket::connected, thread.Context(), [socket, answered] {
            answered->Give(true);
            socket->close();
        });
        QObject::connect(socket, &QWebSocket::disconnected, thread.Context(), [answered] { answered->Give(false); });
        socket->open(QUrl(QString::fromStdString(address)));
    });
    return Await(std::move(future), timeout, false);
}

}  // namespace qlk::printlink
