// devserver: a local stand-in for the maker's server and the platform gateways, so the
// program can run on a machine with no marketplace account.
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

httplib::Server* g_server = nullptr;

void Stop(int) {
    if (g_server) g_server->stop();
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = 18080;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port") port = std::atoi(argv[++i]);
        else if (arg == "--host") host = argv[++i];
    }
    httplib::Server server;
    server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("devserver", "text/plain"); });
    g_server = &server;
    std::signal(SIGTERM, Stop);
    std::signal(SIGINT, Stop);
    std::printf("devserver listening on %s:%d\n", host.c_str(), port);
    std::fflush(stdout);
    if (!server.listen(host.c_str(), port)) {
        std::fprintf(stderr, "devserver: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    return 0;
}
