// The update packages with the SHA-256 published beside each, and the manual download page.
// The package holds the updater found beside devserver (a program folder's own), so a local
// update run re-installs what is there; without one it holds a note.
#include <QCryptographicHash>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>


#include "Endpoints.h"
#include "Zip.h"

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

std::string Sha256Hex(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

const char* kDownloadPage =
    "<html><head><meta charset=\"utf-8\"><title>Quillark</title></head>"
    "<body><h3>Quillark</h3><p>本地测试服务器：请从构建目录重新安装程序。</p></body></html>";

}  // namespace

void AddUpdateEndpoints(EndpointTable& table, const Config&) {
    const std::string package = StoredZip(PackageContents());
    const std::string digest = Sha256Hex(package);
    for (const char* name : {"app.zip", "appt.zip"}) {
        const std::string path = std::string("/files/") + name;
        table.Add("GET", path, [package](const Request&) {
            return Reply{.body = package, .contentType = "application/zip"};
        });
        table.Add("GET", path + ".sha256", [digest, name](const Request&) {
            return Reply{.body = digest + "  " + name + "\n", .contentType = "text/plain"};
        });
    }
    table.Add("GET", "/download.htm", [](const Request&) {
        return Reply{.body = kDownloadPage, .contentType = "text/html; charset=utf-8"};
    });
}

}  // namespace devserver
