#include "PrintEngine.h"

#include <QStandardPaths>

#include "platform/net/Base64.h"
#include "platform/net/Deploy.h"
#include "platform/printengine/OwnPrintEngine.h"
#include "platform/text/Md5.h"

std::string CainiaoLinkDigest(const std::string& content, const std::string& secret) {
    Md5Digest digest = Md5Raw(content + secret);
    return Base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

int RecordingPrintEngine::TaskKeys(int code, const TaskKeyArgs& args) {
    calls_.push_back({code, args});
    return code == tkPrintWaybill && args.id == "0" ? args.serial : 0;
}

std::string RecordingPrintEngine::Md5Basegw(const std::string&, const std::string& content, const std::string&) {
    return CainiaoLinkDigest(content, Deploy().RequiredKey("cainiao_link_secret"));
}

std::filesystem::path DesignerSettingsFile() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(config.toStdString()) / "Quillark" / "PrintDesigner.ini";
}

namespace {

PrintEngineFactory& Factory() {
    static PrintEngineFactory factory;
    return factory;
}

}  // namespace

std::unique_ptr<TPrintEngine> LoadPrintEngine(const std::filesystem::path& appDir,
                                              std::unique_ptr<qlk::print::PrintRows> rows) {
    if (Factory()) return Factory()(appDir);
    if (!rows) return nullptr;
    return std::make_unique<qlk::print::OwnPrintEngine>(appDir, std::move(rows));
}

PrintEngineFactory SetPrintEngineFactory(PrintEngineFactory factory) {
    PrintEngineFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}
