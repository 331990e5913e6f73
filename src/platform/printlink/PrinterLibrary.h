#pragma once
// The print-component library: the WebSocket link to a local Cainiao or Pinduoduo print
// component, with the four entry points the print dialog calls. The connection lives on a thread
// of its own, which hands every message of the component to the receive callback as one UTF-8
// text and touches nothing else. Every call waits a bounded time.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace qlk::printlink {

struct LinkTimeouts {
    // Opening the connection, and probing whether a component listens.
    std::chrono::milliseconds connect{3000};
    // One message: the component answers a ping before the text goes out.
    std::chrono::milliseconds send{5000};
    // A message of the component above this is refused before it is gathered, and never handed on.
    std::size_t maxMessageBytes = 1 << 20;
};

// Called on the link's thread with one message of the component.
using ReceiveCallback = std::function<void(const char* utf8)>;

class PrinterLibrary {
public:
    explicit PrinterLibrary(LinkTimeouts timeouts = {});
    ~PrinterLibrary();
    PrinterLibrary(const PrinterLibrary&) = delete;
    PrinterLibrary& operator=(const PrinterLibrary&) = delete;

    // Opens the connection to `address` ("ws://127.0.0.1:13528"), closing any open one; returns
    // once it stands or the connect time-out has passed (it may still open later).
    void initPrinterManager(const std::string& address);
    void setRecvDataCallback(ReceiveCallback callback);
    // 0 or more when the text went to the component; below 0 when it did not: no connection,
    // no answer to the ping within the send time-out, or the connection broke.
    int sendMessage(const std::string& text);
    // Closes the connection; the library stays usable.
    void closePrinterManager();

private:
    class Link;
    std::unique_ptr<Link> link_;
};

// Whether a component answers the WebSocket handshake at `address` within `timeout`.
bool ComponentListening(const std::string& address, std::chrono::milliseconds timeout);

}  // namespace qlk::printlink
