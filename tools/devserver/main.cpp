// devserver: a local stand-in for the maker's server and the platform gateways, so the
// program can run on a machine with no marketplace account.
#include <httplib.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "Endpoints.h"
#include "Numbers.h"
#include "OnDemandThreads.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: devserver [--port N] [--host ADDR] [--latest VERSION] [--update-reply TEXT]\n"
                 "                 [--deploy FILE] [--signing-key FILE] [--waybill-fault MODE]\n"
                 "  --port 0 picks a free port; the first output line names it.\n"
                 "  --deploy names the deploy.ini whose keys requests are checked against\n"
                 "  (default: the one beside devserver).\n"
                 "  --signing-key names the private key that signs update packages\n"
                 "  (default: the development key in the source tree's test data).\n"
                 "  --waybill-fault makes the waybill-number services refuse, run out, stall past\n"
                 "  the read time-out, drop the connection, or send the number as null, as a JSON\n"
                 "  number, an HTML page instead, or 5 MB long:\n"
                 "  refuse|runout|stall|drop|null|number|html|huge|none\n"
                 "  (the same as GET /devserver/waybill?fault=MODE).\n");
    return 2;
}

void Serve(const devserver::EndpointTable& table, const httplib::Request& req, httplib::Response& res) {
    const devserver::Endpoint* endpoint = table.Find(req.method, req.path);
    if (!endpoint) {
        res.status = 404;
        res.set_content("no endpoint " + req.path, "text/plain");
        return;
    }
    devserver::Request request{req.method, req.path, {}, req.body, req.get_header_value("Cookie")};
    if (size_t q = req.target.find('?'); q != std::string::npos) request.query = req.target.substr(q + 1);
    devserver::Reply reply = endpoint->handler(request);
    res.status = reply.status;
    if (reply.drop) {
        res.set_content_provider(reply.body.size() + 1, reply.contentType,
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    if (!reply.location.empty()) res.set_header("Location", reply.location);
    if (!reply.setCookie.empty()) res.set_header("Set-Cookie", reply.setCookie);
    res.set_content(reply.body, reply.contentType);
}

}  // namespace

int main(int argc, char** argv) {
    // Blocked before any thread starts, so that every thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::string host = "127.0.0.1";
    int port = 18080;
    devserver::Config config;
    std::error_code error;
    std::string signingKeyFile = QLK_DEVSERVER_SIGNING_KEY;
    std::string deployFile =
        (std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "deploy.ini").string();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        std::string value = argv[++i];
        if (arg == "--port")
            port = std::atoi(value.c_str());
        else if (arg == "--host")
            host = value;
        else if (arg == "--latest")
            config.latestVersion = value;
        else if (arg == "--update-reply")
            config.updateReply = value;
        else if (arg == "--deploy")
            deployFile = value;
        else if (arg == "--signing-key")
            signingKeyFile = value;
        else if (arg == "--waybill-fault" && devserver::numbers::SetFault(value))
            continue;
        else
            return Usage();
    }
    httplib::Server server;
    server.new_task_queue = qlkhttp::OnDemandThreads::Make;
    // A reply's headers and body go out as separate writes: without this the body waits for the
    // client's delayed acknowledgement, some 40 ms a request.
    server.set_tcp_nodelay(true);
    if (port == 0) {
        port = server.bind_to_any_port(host.c_str());
    } else if (!server.bind_to_port(host.c_str(), port)) {
        port = -1;
    }
    if (port <= 0) {
        std::fprintf(stderr, "devserver: cannot listen on %s\n", host.c_str());
        return 1;
    }
    config.origin = "http://" + host + ":" + std::to_string(port);
    config.keys = DeploySettings::Load(deployFile);
    config.development = DeploySettings::Load(QLK_DEVSERVER_DEVELOPMENT_INI);
    std::ifstream keyFile(signingKeyFile, std::ios::binary);
    config.signingKeyPem.assign(std::istreambuf_iterator<char>(keyFile), std::istreambuf_iterator<char>());
    if (config.signingKeyPem.empty()) {
        std::fprintf(stderr, "devserver: cannot read the signing key %s\n", signingKeyFile.c_str());
        return 1;
    }
    const devserver::EndpointTable table = devserver::BuildEndpointTable(config);
    auto serve = [&table](const httplib::Request& req, httplib::Response& res) { Serve(table, req, res); };
    server.Get(".*", serve);
    server.Post(".*", serve);
    // SIGTERM and SIGINT are taken by one thread, outside any signal handler, so stopping can
    // wake the stalled replies the server's threads would otherwise finish first.
    std::atomic<bool> signalled = false, listenEnded = false;
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        signalled = true;
        devserver::numbers::EndStalls();
        // A signal just after start can come before the server runs, when stop() does nothing.
        while (!server.is_running() && !listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server.stop();
        // The stop would wait for idle kept-alive connections (a browser keeps some) to time out;
        // the server keeps nothing that needs an orderly end, so it ends without them.
        for (int waited = 0; waited < 40 && !listenEnded; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!listenEnded) std::_Exit(0);
    });
    std::printf("devserver listening on %s:%d\n", host.c_str(), port);
    std::fflush(stdout);
    const bool served = server.listen_after_bind();
    listenEnded = true;
    if (!signalled) pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return served ? 0 : 1;
}
