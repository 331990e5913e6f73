#include "FakeServices.h"

#include <fstream>
#include <string>

#include "ProgramFolder.h"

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
    for (const char* gateway : {"pdd", "cainiaolink", "expressdata", "messenger", "decrypt", "areaservice"})
        ini << gateway << "=127.0.0.1:" << port << "\n";
    // The application keys as the shipped deploy.ini has them.
    std::ifstream shipped(DataDir() / "deploy.ini");
    bool inKeys = false;
    for (std::string line; std::getline(shipped, line);) {
        if (!line.empty() && line[0] == '[') inKeys = line.rfind("[keys]", 0) == 0;
        if (inKeys) ini << line << "\n";
    }
    ini.close();
    LoadDeploy(programDir);
}

FakeServices::~FakeServices() { SetDeploy(previous_); }

}  // namespace qlktest
