#include "FakeServices.h"

#include <fstream>

namespace qlktest {

FakeServices::FakeServices(const std::filesystem::path& programDir) : previous_(Deploy()) {
    std::string port = std::to_string(server_.Port());
    std::ofstream ini(programDir / "deploy.ini", std::ios::trunc);
    ini << "[service]\n"
        << "host=localhost:" << port << "\n"
        << "address=127.0.0.1:" << port << "\n"
        << "website=http://127.0.0.1:" << port << "/\n"
        << "download=127.0.0.1:" << port << "\n"
        << "downloadpage=http://127.0.0.1:" << port << "/download.htm\n"
        << "[gateways]\n";
    for (const char* gateway : {"pdd", "cainiaolink", "expressdata"}) ini << gateway << "=127.0.0.1:" << port << "\n";
    ini.close();
    LoadDeploy(programDir);
}

FakeServices::~FakeServices() { SetDeploy(previous_); }

}  // namespace qlktest
