/*
 * Hands a platform page's address to a program outside this process and finds out which browsers
 * are there to take it. Launches of a named program share one helper, which passes the address as
 * the only argument and logs a start that fails. The check for the embedded browser first asks a
 * replaceable probe, kept in a function-local static, and looks for the installed engine only when
 * none is set.
 */
#include "shops/PageLaunch.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QString>

#include <sstream>

#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"

namespace qlk::shops {

namespace {

std::function<bool()>& Probe() {
    static std::function<bool()> probe;
    return probe;
}

void Start(const std::string& program, const std::string& address) {
    if (!qlk::os::StartProgram({program, {address}, {}})) qlk::os::Log("browser did not start: " + program);
}

}  // namespace

bool OpenWithDefaultHandler(const std::string& address) {
    if (qlk::os::OpenDocument(address)) return true;
    qlk::os::Log("no default program opened a platform page");
    return false;
}

void OpenWithOtherBrowser(const std::string& browserProgram, const std::string& address) {
    Start(browserProgram, address);
}

std::string AuxiliaryBrowserProgram(const std::string& appDir) { return appDir + "browc"; }

void OpenWithAuxiliaryBrowser(const std::string& appDir, const std::string& address) {
    Start(AuxiliaryBrowserProgram(appDir), address);
}

// The list is split at whitespace and its order is the preference. An entry starting with "/" is
// tested as it stands; others are searched for on the PATH.
std::string FindOtherBrowser() {
    std::istringstream names(Deploy().Value("browsers", "other"));
    for (std::string name; names >> name;) {
        if (name.front() == '/') {
            if (QFileInfo(QString::fromStdString(name)).isExecutable()) return name;
            continue;
        }
        const QString found = QStandardPaths::findExecutable(QString::fromStdString(name));
        if (!found.isEmpty()) return found.toStdString();
    }
    return {};
}

bool EmbeddedBrowserUsable() {
    // An empty function tests false, so without a replacement the engine's helper file decides.
    if (Probe()) return Probe()();
    QString helper = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (helper.isEmpty()) helper = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + "/QtWebEngineProcess";
    return QFileInfo(helper).isExecutable();
}

void SetEmbeddedBrowserProbe(std::function<bool()> probe) { Probe() = std::move(probe); }

}  // namespace qlk::shops
