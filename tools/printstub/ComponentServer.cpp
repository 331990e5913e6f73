#include "ComponentServer.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QEvent>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "OnDemandThreads.h"
#include "Documents.h"

namespace printstub {

std::string EscapeRawControls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString && !escaped && (c == '\r' || c == '\n' || c == '\t')) {
            out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : "\\t";
            continue;
        }
        if (inString && !escaped && c == '"')
            inString = false;
        else if (!inString && c == '"')
            inString = true;
        escaped = inString && !escaped && c == '\\';
        out += c;
    }
    return out;
}

namespace {

// `value` as a JSON string, quotes included.
std::string JsonText(const std::string& value) {
    const QByteArray array = QJsonDocument(QJsonArray{QString::fromStdString(value)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

std::string Number(double value) { return QString::number(value).toStdString(); }

// File names keep letters, digits, "-" and "_" of what the task names.
std::string FilePart(const std::string& text) {
    std::string out;
    for (char c : text) out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return out.empty() ? "_" : out;
}

}  // namespace

namespace detail {

struct PrinterState {
    bool topLogo = true, bottomLogo = true;
    double horizontalOffset = 0, verticalOffset = 0;
    int orientation = 0;
    double paperWidth = 100, paperHeight = 180;
};

}  // namespace detail

namespace {

using detail::PrinterState;

bool Flag(const QJsonObject& o, const char* key, bool fallback) {
    return o.value(key).isBool() ? o.value(key).toBool() : fallback;
}

// The wake-up event is made here and freed by Qt on the component's thread after its queue's lock,
// which ThreadSanitizer cannot see in the uninstrumented Qt: its suppressions name this frame.
[[gnu::noinline]] void WakeComponentLoop(QObject* context) {
    QCoreApplication::postEvent(context, new QEvent(QEvent::User));
}

}  // namespace

class ComponentServer::Worker {
public:
    // The component's loop runs on a thread of ours rather than a QThread, whose end Qt tells
    // only through its own lock: a join is an end every checker sees.
    explicit Worker(ComponentOptions o) : options(std::move(o)) {
        std::promise<void> ready;
        thread = std::thread([this, &ready] {
            QEventLoop loop;  // makes the thread's loop and its wake-up before anything is posted
            context = new Context(*this);
            quit = [&loop] { loop.quit(); };
            ready.set_value();
            loop.exec();
            delete context;
        });
        ready.get_future().wait();
    }
    ~Worker() {
        Stop();
        // The thread quits its own loop, and only once this thread's post has woken it: the loop's
        // wake-up is closed as the thread ends, and a wake from here after that would meet a closed one.
        std::promise<void> posted;
        Post([this, woken = posted.get_future().share()] {
            woken.wait();
            quit();
        });
        posted.set_value();
        thread.join();
    }

    // Runs `fn` on the component's thread and waits for it, at most five seconds.
    void Run(std::function<void()> fn) {
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        Post([fn = std::move(fn), done] {
            fn();
            done->set_value();
        });
        future.wait_for(std::chrono::seconds(5));
    }

    // The work goes through a queue of ours under our lock; the event posted only wakes the
    // thread, so all that passes the event queue's own lock is the event itself.
    void Post(std::function<void()> fn) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            queued.push_back(std::move(fn));
        }
        WakeComponentLoop(context);
    }

    void RunPosted() {
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (queued.empty()) return;
                fn = std::move(queued.front());
                queued.pop_front();
            }
            fn();
        }
    }

    class Context : public QObject {
    public:
        explicit Context(Worker& worker) : worker_(worker) {}

    protected:
        void customEvent(QEvent*) override { worker_.RunPosted(); }

    private:
        Worker& worker_;
    };

    bool Start(int wantedPort, std::string* failure) {
        bool listening = false;
        Run([&] {
            server = new QWebSocketServer("printstub", QWebSocketServer::NonSecureMode, context);
            listening = server->listen(QHostAddress::LocalHost, static_cast<quint16>(wantedPort));
            if (!listening) {
                if (failure) *failure = server->errorString().toStdString();
                delete server;
                server = nullptr;
                return;
            }
            port = server->serverPort();
            QObject::connect(server, &QWebSocketServer::newConnection, context, [this] { Accept(); });
        });
        if (!listening) return false;
        http = std::make_unique<httplib::Server>();
        http->new_task_queue = qlkhttp::OnDemandThreads::Make;
        // Headers and body go out as separate writes; the body must not wait for a delayed ack.
        http->set_tcp_nodelay(true);
        http->Get(R"(/preview/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            const auto found = images.find(request.matches[1]);
            if (found == images.end()) {
                response.status = 404;
                return;
            }
            response.set_content(found->second.toStdString(), "image/png");
        });
        imagePort = http->bind_to_any_port("127.0.0.1");
        httpThread = std::thread([this] { http->listen_after_bind(); });
        // A stop that comes before the server runs would be missed and leave it in accept().
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!http->is_running() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }

    void Stop() {
        Run([this] {
            for (QWebSocket* client : clients) client->close();
            clients.clear();
            if (server) server->close();
            delete server;
            server = nullptr;
        });
        if (http) {
            http->stop();
            if (httpThread.joinable()) httpThread.join();
            http.reset();
        }
    }

    void Accept() {
        while (QWebSocket* client = server->nextPendingConnection()) {
            client->setParent(context);
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++connections;
            }
            clients.push_back(client);
            QObject::connect(client, &QWebSocket::textMessageReceived, context,
                             [this, client](const QString& text) { Handle(client, text.toUtf8().toStdString()); });
            QObject::connect(client, &QWebSocket::disconnected, context, [this, client] {
                clients.removeAll(client);
                client->deleteLater();
            });
        }
    }

    void Log(const std::string& line) {
        std::function<void(const std::string&)> log;
        {
            std::lock_guard<std::mutex> lock(mutex);
            log = logger;
        }
        if (log) log(line);
    }

    void Send(QWebSocket* client, const std::string& text) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            sent.push_back(text);
        }
        client->sendTextMessage(QString::fromStdString(text));
    }

    void Handle(QWebSocket* client, const std::string& bytes) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(bytes);
        }
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(EscapeRawControls(bytes)));
        const QJsonObject command = document.object();
        const std::string cmd = command.value("cmd").toString().toStdString();
        const std::string head = "{\"cmd\":" + JsonText(cmd) +
                                 ",\"requestID\":" + JsonText(command.value("requestID").toString().toStdString());
        if (!document.isObject() || cmd.empty()) {
            Log("unreadable command refused");
            Send(client, head + ",\"msg\":\"无法解析的请求\",\"status\":\"failed\"}");
            return;
        }
        if (cmd == "getPrinters") {
            Log("getPrinters");
            std::string list;
            for (const std::string& name : options.printers)
                list += std::string(list.empty() ? "" : ",") + "{\"name\":" + JsonText(name) + "}";
            Send(client, head + ",\"printers\":[" + list + "],\"defaultPrinter\":" +
                             JsonText(options.printers.empty() ? "" : options.printers.front()) +
                             ",\"status\":\"success\"}");
        } else if (cmd == "getPrinterConfig") {
            const std::string name = command.value("printer").toString().toStdString();
            Log("getPrinterConfig for printer " + name);
            Send(client, head + ",\"printer\":" + PrinterObject(name) + ",\"status\":\"success\"}");
        } else if (cmd == "setPrinterConfig") {
            const QJsonObject settings = command.value("printer").toObject();
            const std::string name = settings.value("name").toString().toStdString();
            PrinterState& state = printers[name];
            state.topLogo = Flag(settings, "needTopLogo", state.topLogo);
            state.bottomLogo = Flag(settings, "needBottomLogo", state.bottomLogo);
            state.horizontalOffset = settings.value("horizontalOffset").toDouble(state.horizontalOffset);
            state.verticalOffset = settings.value("verticalOffset").toDouble(state.verticalOffset);
            state.orientation = settings.value("orientation").toInt(state.orientation);
            const QJsonObject paper = settings.value("paperSize").toObject();
            state.paperWidth = paper.value("width").toDouble(state.paperWidth);
            state.paperHeight = paper.value("height").toDouble(state.paperHeight);
            Log("setPrinterConfig for printer " + name + ": logo " + (state.topLogo ? "on" : "off") + ", offsets " +
                Number(state.horizontalOffset) + " / " + Number(state.verticalOffset) + " mm");
            Send(client, head + ",\"status\":\"success\"}");
        } else if (cmd == "print") {
            Print(client, head, command.value("task").toObject(), bytes);
        } else {
            Log("unknown command " + cmd);
            Send(client, head + ",\"msg\":\"不支持的命令\",\"status\":\"failed\"}");
        }
    }

    std::string PrinterObject(const std::string& name) {
        const PrinterState& s = printers[name];
        const bool pdd = options.kind == ComponentKind::Pinduoduo;
        auto flag = [](bool on) { return on ? "true" : "false"; };
        return "{\"name\":" + JsonText(name) + (pdd ? ",\"PrintTopLogo\":" : ",\"needTopLogo\":") + flag(s.topLogo) +
               (pdd ? ",\"PrintBottomLogo\":" : ",\"needBottomLogo\":") + flag(s.bottomLogo) +
               ",\"horizontalOffset\":" + Number(s.horizontalOffset) +
               ",\"verticalOffset\":" + Number(s.verticalOffset) + ",\"orientation\":" + std::to_string(s.orientation) +
               ",\"paperSize\":{\"width\":" + Number(s.paperWidth) + ",\"height\":" + Number(s.paperHeight) + "}}";
    }

    void Print(QWebSocket* client, const std::string& head, const QJsonObject& task, const std::string& bytes) {
        const std::string taskId = task.value("taskID").toString().toStdString();
        const std::string printer = task.value("printer").toString().toStdString();
        const bool preview = task.value("preview").toBool();
        const std::vector<DrawnDocument> documents = ReadDocuments(task);
        Behaviour now;
        {
            std::lock_guard<std::mutex> lock(mutex);
            now = behaviour;
        }
        const std::string taskHead = head + ",\"taskID\":" + JsonText(taskId);
        if (now.failTasks || taskId.empty() || documents.empty()) {
            Log("print task " + taskId + " refused");
            Send(client, taskHead + ",\"msg\":\"打印任务失败\",\"status\":\"failed\"}");
            return;
        }
        if (preview) {
            std::string addresses;
            for (size_t i = 0; i < documents.size(); ++i) {
                const std::string file = FilePart(taskId) + "-" + std::to_string(i + 1) +
                                         (options.kind == ComponentKind::Pinduoduo ? ".image" : ".png");
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    images[file] = PreviewPng(documents[i]);
                }
                addresses += std::string(addresses.empty() ? "" : ",") +
                             "\"http://127.0.0.1:" + std::to_string(imagePort) + "/preview/" + file + "\"";
            }
            Log("preview task " + taskId + ": " + std::to_string(documents.size()) + " picture(s)");
            Send(client, taskHead + ",\"previewImage\":[" + addresses + "],\"status\":\"success\"}");
            return;
        }
        WriteOutput(taskId, documents, bytes);
        Log("print task " + taskId + " on printer " + printer + ": " + std::to_string(documents.size()) +
            " document(s)");
        Send(client, taskHead + ",\"status\":\"success\"}");
        if (now.notices == NoticeMode::Drop) return;
        QPointer<QWebSocket> target(client);
        for (const char* status : {"rendered", "printed"}) {
            std::string notice = "{\"cmd\":\"notifyPrintResult\",\"printer\":" + JsonText(printer) +
                                 ",\"taskID\":" + JsonText(taskId) + ",\"taskStatus\":\"" + status +
                                 "\",\"printStatus\":[";
            for (size_t i = 0; i < documents.size(); ++i)
                notice += std::string(i ? "," : "") + "{\"documentID\":" + JsonText(documents[i].documentId) +
                          ",\"status\":\"success\"}";
            notice += "]}";
            if (now.notices == NoticeMode::Withhold) {
                withheld.emplace_back(target, notice);
                continue;
            }
            QTimer::singleShot(now.noticeDelayMs, context, [this, target, notice] {
                if (target) Send(target, notice);
            });
        }
    }

    void WriteOutput(const std::string& taskId, const std::vector<DrawnDocument>& documents, const std::string& bytes) {
        if (options.outputDir.empty()) return;
        QDir().mkpath(QString::fromStdString(options.outputDir));
        const std::string base = options.outputDir + "/" + FilePart(taskId);
        QFile task(QString::fromStdString(base + ".json"));
        if (task.open(QIODevice::WriteOnly | QIODevice::Truncate)) task.write(bytes.data(), bytes.size());
        for (const DrawnDocument& document : documents)
            if (!WriteDocumentPdf(base + "-" + FilePart(document.documentId) + ".pdf", document))
                Log("the PDF of document " + document.documentId + " could not be written");
    }

    void ReleaseWithheld() {
        Run([this] {
            for (auto& [target, notice] : withheld)
                if (target) Send(target, notice);
            withheld.clear();
        });
    }

    void SendToClients(const std::string& text) {
        Run([this, text] {
            for (QWebSocket* client : clients) Send(client, text);
        });
    }

    ComponentOptions options;
    mutable std::mutex mutex;
    Behaviour behaviour;
    std::vector<std::string> received, sent;
    int connections = 0;
    std::function<void(const std::string&)> logger;
    std::map<std::string, QByteArray> images;
    std::deque<std::function<void()>> queued;

    // Used on the component's thread only.
    std::map<std::string, PrinterState> printers;
    std::vector<std::pair<QPointer<QWebSocket>, std::string>> withheld;
    QList<QWebSocket*> clients;
    QWebSocketServer* server = nullptr;

    std::thread thread;
    QObject* context = nullptr;
    std::function<void()> quit;
    int port = 0;
    std::unique_ptr<httplib::Server> http;
    std::thread httpThread;
    int imagePort = 0;
};

ComponentServer::ComponentServer(ComponentOptions options) : worker_(std::make_unique<Worker>(std::move(options))) {}
ComponentServer::~ComponentServer() = default;

bool ComponentServer::Start(int port, std::string* failure) { return worker_->Start(port, failure); }
void ComponentServer::Stop() { worker_->Stop(); }
int ComponentServer::Port() const { return worker_->port; }
std::string ComponentServer::Address() const { return "ws://127.0.0.1:" + std::to_string(worker_->port); }

void ComponentServer::SetBehaviour(const Behaviour& behaviour) {
    std::lock_guard<std::mutex> lock(worker_->mutex);
    worker_->behaviour = behaviour;
}

std::vector<std::string> ComponentServer::Received() const {
    std::lock_guard<std::mutex> lock(worker_->mutex);
    return worker_->received;
}

std::vector<std::string> ComponentServer::Sent() const {
    std::lock_guard<std::mutex> lock(worker_->mutex);
    return worker_->sent;
}

int ComponentServer::Connections() const {
    std::lock_guard<std::mutex> lock(worker_->mutex);
    return worker_->connections;
}

int ComponentServer::OpenConnections() const {
    int open = 0;
    worker_->Run([this, &open] {
        for (QWebSocket* client : worker_->clients) open += client->state() == QAbstractSocket::ConnectedState;
    });
    return open;
}

void ComponentServer::SendToClients(const std::string& text) { worker_->SendToClients(text); }
void ComponentServer::ReleaseWithheld() { worker_->ReleaseWithheld(); }

void ComponentServer::SetLogger(std::function<void(const std::string&)> logger) {
    std::lock_guard<std::mutex> lock(worker_->mutex);
    worker_->logger = std::move(logger);
}

}  // namespace printstub
