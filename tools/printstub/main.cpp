// printstub: a stand-in for the local Cainiao or Pinduoduo print component. It listens where the
// program links the component, answers its commands, and for every print task leaves the task
// as "<taskID>.json" and a PDF per document in "output" beside it; its log lies beside that
// folder.
//
//   printstub --kind cainiao|pinduoduo --port N [--output DIR] [--printer NAME]...
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <string>
#include <vector>

#include "ComponentServer.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: printstub --kind cainiao|pinduoduo --port N [--output DIR] [--printer NAME]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The pictures and PDFs are drawn without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();

    printstub::ComponentOptions options;
    options.outputDir = (here + "/output").toStdString();
    options.printers.clear();
    int port = -1;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (i + 1 >= args.size()) return Usage();
        const QString value = args[++i];
        if (arg == "--kind" && value == "cainiao")
            options.kind = printstub::ComponentKind::Cainiao;
        else if (arg == "--kind" && value == "pinduoduo")
            options.kind = printstub::ComponentKind::Pinduoduo;
        else if (arg == "--port")
            port = value.toInt();
        else if (arg == "--output")
            options.outputDir = value.toStdString();
        else if (arg == "--printer")
            options.printers.push_back(value.toStdString());
        else
            return Usage();
    }
    if (port <= 0 || port > 65535) return Usage();
    if (options.printers.empty()) options.printers = {"Quillark PDF"};
    const char* kind = options.kind == printstub::ComponentKind::Cainiao ? "cainiao" : "pinduoduo";

    // The log lies beside the output folder: in the program folder's printstub folder.
    const QString logFolder = QFileInfo(QString::fromStdString(options.outputDir)).absolutePath();
    QDir().mkpath(logFolder);
    QFile logFile(logFolder + "/printstub-" + kind + ".log");
    logFile.open(QIODevice::Append | QIODevice::Text);
    auto log = [&logFile, kind](const std::string& line) {
        const QString text = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss") + " " + kind + ": " +
                             QString::fromStdString(line);
        std::fprintf(stdout, "%s\n", text.toUtf8().constData());
        std::fflush(stdout);
        if (logFile.isOpen()) {
            logFile.write(text.toUtf8() + "\n");
            logFile.flush();
        }
    };

    printstub::ComponentServer component(options);
    component.SetLogger(log);
    std::string failure;
    if (!component.Start(port, &failure)) {
        log("cannot listen on port " + std::to_string(port) + ": " + failure);
        return 1;
    }
    log("listening on " + component.Address() + ", output in " + options.outputDir);
    // Who started it may not be who stops it (the program starts a component that is not
    // running): the pid tells scripts/run.sh which process to end.
    QFile pidFile(logFolder + "/printstub-" + kind + ".pid");
    if (pidFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        pidFile.write(QByteArray::number(app.applicationPid()));
    pidFile.close();
    return app.exec();
}
