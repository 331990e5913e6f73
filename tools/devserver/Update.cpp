// The update packages, each with its manifest (the version it installs and the SHA-256 of its
// bytes) and the manifest's Ed25519 signature (base64, made with the development key), and the
// manual download page. The manifest names the latest version the start-up exchange announces.
// The package holds the updater found beside devserver (a program folder's own), so a local
// update run re-installs what is there; without one it holds a note.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "Endpoints.h"
#include "Zip.h"
#include "platform/net/Base64.h"
#include "platform/text/PackageManifest.h"
#include "platform/text/Signature.h"

namespace devserver {

namespace {

std::vector<PackedFile> PackageContents() {
    std::error_code error;
    const auto updater = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "qlkup";
    std::ifstream in(updater, std::ios::binary);
    if (!error && in) {
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return {{"qlkup", bytes.str(), 0755}};
    }
    return {{"readme.txt", "devserver: no updater beside the server, nothing to install.\n", 0644}};
}

const char* kDownloadPage =
    "<html><head><meta charset=\"utf-8\"><title>Quillark</title></head>"
    "<body><h3>Quillark</h3><p>本地测试服务器：请从构建目录重新安装程序。</p></body></html>";

// Packed at the first request for it: most runs of the server never serve an update, and packing
// the updater would take most of the server's start.
class UpdatePackage {
public:
    UpdatePackage(std::string version, std::string signingKeyPem)
        : version_(std::move(version)), signingKeyPem_(std::move(signingKeyPem)) {}

    const std::string& Zip() { return Made().zip; }
    const std::string& Manifest() { return Made().manifest; }
    const std::string& Signature() { return Made().signature; }

private:
    struct Files {
        std::string zip, manifest, signature;
    };
    const Files& Made() {
        std::call_once(made_, [this] {
            files_.zip = StoredZip(PackageContents());
            files_.manifest =
                qlk::secure::ManifestText({.version = version_, .sha256 = qlk::secure::Sha256Hex(files_.zip)});
            files_.signature = Base64Encode(qlk::secure::SignEd25519(files_.manifest, signingKeyPem_));
        });
        return files_;
    }

    std::string version_, signingKeyPem_;
    std::once_flag made_;
    Files files_;
};

}  // namespace

void AddUpdateEndpoints(EndpointTable& table, const Config& config) {
    auto package = std::make_shared<UpdatePackage>(config.latestVersion, config.signingKeyPem);
    for (const char* name : {"app.zip", "appt.zip"}) {
        const std::string path = std::string("/files/") + name;
        table.Add("GET", path, [package](const Request&) {
            return Reply{.body = package->Zip(), .contentType = "application/zip"};
        });
        table.Add("GET", path + ".manifest", [package](const Request&) {
            return Reply{.body = package->Manifest(), .contentType = "text/plain"};
        });
        table.Add("GET", path + ".manifest.sig", [package](const Request&) {
            return Reply{.body = package->Signature() + "\n", .contentType = "text/plain"};
        });
    }
    table.Add("GET", "/download.htm",
              [](const Request&) { return Reply{.body = kDownloadPage, .contentType = "text/html; charset=utf-8"}; });
}

}  // namespace devserver
