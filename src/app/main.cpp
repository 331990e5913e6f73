// qlkdesk: the program entry.
#include <QApplication>

#include "app/Program.h"
#include "platform/net/IdHTTP.h"
#include "platform/os/Files.h"
#include "platform/os/System.h"
#include "platform/web/WebBrowser.h"

int main(int argc, char** argv) {
    qlk::os::KeepFreedMemory();
    IdGlobalInit();
    qlk::web::PrepareEngine();
    QApplication app(argc, argv);
    qlk::os::SetProgramFile(QCoreApplication::applicationFilePath().toStdString());
    qlk::os::SetArguments(std::vector<std::string>(argv + 1, argv + argc));
    return qlk::app::RunProgram();
}
