#pragma once
// A local print component of either kind, Cainiao or Pinduoduo, as the program talks to it: a
// WebSocket server answering getPrinters, getPrinterConfig, setPrinterConfig (kept per printer)
// and print tasks, with "rendered" and "printed" notices per task and preview pictures served
// over HTTP. It runs on threads of its own, so a caller may block waiting for it. tools/printstub
// runs it as a program; the tests run it as their fake component.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace printstub {

enum class ComponentKind { Cainiao, Pinduoduo };

struct ComponentOptions {
    ComponentKind kind = ComponentKind::Cainiao;
    // What getPrinters lists, the first being the default; every other name is accepted too.
    std::vector<std::string> printers = {"Quillark PDF"};
    // Where each print task leaves "<taskID>.json" and one PDF per document; empty: nowhere.
    std::string outputDir;
};

// What happens to the notices of print tasks.
enum class NoticeMode {
    Send,      // "rendered" then "printed"
    Drop,      // none is ever sent
    Withhold,  // kept until ReleaseWithheld
};

struct Behaviour {
    bool failTasks = false;  // print and preview tasks answer "failed"
    NoticeMode notices = NoticeMode::Send;
    int noticeDelayMs = 0;  // before each notice
};

class ComponentServer {
public:
    explicit ComponentServer(ComponentOptions options);
    ~ComponentServer();
    ComponentServer(const ComponentServer&) = delete;
    ComponentServer& operator=(const ComponentServer&) = delete;

    // Listens on 127.0.0.1:`port` (0: a free port) for the program and on a free port for the
    // preview pictures. False, with the reason in `failure`, when the port cannot be bound.
    bool Start(int port, std::string* failure = nullptr);
    // Closes every connection and stops listening.
    void Stop();
    int Port() const;
    // "ws://127.0.0.1:<port>"
    std::string Address() const;

    void SetBehaviour(const Behaviour& behaviour);
    // Every text received, exactly as its bytes arrived, and every text sent, in order.
    std::vector<std::string> Received() const;
    std::vector<std::string> Sent() const;
    // Connections accepted so far, the open ones and the closed ones; the open ones.
    int Connections() const;
    int OpenConnections() const;
    // Sends `text` to every open connection, as if the component had written it.
    void SendToClients(const std::string& text);
    // Sends the notices kept while they were withheld, in order.
    void ReleaseWithheld();
    // One line per command, for the stand-in's log.
    void SetLogger(std::function<void(const std::string&)> logger);

private:
    class Worker;
    std::unique_ptr<Worker> worker_;
};

// Raw line breaks and tabs inside JSON strings written as escapes, as the components take them.
std::string EscapeRawControls(const std::string& text);

}  // namespace printstub
