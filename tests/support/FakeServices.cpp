#include "FakeServices.h"

#include <fstream>
#include <iterator>
#include <string>

#include "ProgramFolder.h"
#include "platform/net/Base64.h"
#include "platform/text/Signature.h"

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
        << "qrcode=http://127.0.0.1:" << port << "/\n"
        << "[gateways]\n";
    for (const char* gateway : {"pdd", "cainiaolink", "expressdata", "messenger", "decrypt", "areaservice"})
        ini << gateway << "=127.0.0.1:" << port << "\n";
    // The stand-in's keys and its other addresses, as scripts/run.sh writes them for devserver
    // (the sections above come first, so they are the ones read).
    ini << std::ifstream(DevelopmentDeployFile()).rdbuf();
    ini.close();
    LoadDeploy(programDir);
}

FakeServices::~FakeServices() { SetDeploy(previous_); }

std::string DevelopmentSignature(const std::string& bytes) {
    std::ifstream in(DataDir() / ".." / "tools" / "devserver" / "testdata" / "update-signing-key.pem");
    const std::string key(std::istreambuf_iterator<char>(in), {});
    return Base64Encode(qlk::secure::SignEd25519(bytes, key)) + "\n";
}

}  // namespace qlktest
