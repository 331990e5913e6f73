// qlkup: creates and upgrades the databases of a program folder, and takes over from the
// program when it hands over (schema upgrade, finished self-update).
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "Install.h"
#include "Sandbox.h"
#include "platform/os/StagedInstall.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// How long the take-over waits for the handing-over program to end.
constexpr std::chrono::seconds kProgramExitWait{30};
// Tells the restarted program that it follows a hand-over (it must not hand over again).
constexpr const char* kUpgradedVariable = "QLK_UPGRADED";

int Usage() {
    std::fprintf(
        stderr,
        "usage: qlkup install DIR [--data DATADIR]\n"
        "       qlkup upgrade DIR [--data DATADIR]\n"
        "       qlkup sandbox DIR [--data DATADIR] [--without-taobao]   (sandbox shops and orders, for trying\n"
        "            the program; without the Taobao shops, 普通抓取 reads the stand-in's seller pages)\n"
        "       qlkup 3283|3603|0326|0328 [--dir DIR] [--data DATADIR] [--databases DBDIR] [--pid PID]\n");
    return 2;
}

// A line in the program's log beside it, where the program writes its own.
void LogFailure(const fs::path& dir, const std::string& message) {
    std::fprintf(stderr, "qlkup: %s\n", message.c_str());
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    std::ofstream(dir / "qlkdesk.log", std::ios::app) << stamp << " [qlkup] " << message << "\n";
}

// The program renames its own file to qlkdesk.dll before it hands over.
void RestoreProgramFile(const fs::path& dir) {
    const fs::path parked = dir / "qlkdesk.dll";
    const fs::path program = dir / "qlkdesk";
    std::error_code ignored;
    if (!fs::exists(parked)) return;
    if (fs::exists(program))
        fs::remove(parked, ignored);  // an update brought a new program file
    else
        fs::rename(parked, program, ignored);
}

bool Running(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno == EPERM;
    // Ended but not yet collected by its parent.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    return !(stat >> pidText >> name >> state) || state != "Z";
}

// The program still holds its single-instance lock and its files until it has ended.
void WaitForExit(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + kProgramExitWait;
    while (Running(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

bool StartProgram(const fs::path& dir) {
    const std::string program = (dir / "qlkdesk").string();
    if (::chdir(dir.c_str()) != 0) return false;
    ::setenv(kUpgradedVariable, "1", 1);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0;
}

struct TakeOverRequest {
    fs::path dir;
    fs::path dataDir;
    bool dataDirNamed = false;  // --data given; otherwise the program folder's own once updated
    fs::path databaseDir;       // empty: only the program folder's files
    pid_t waitFor = 0;
};

// Whatever happens, the program file is put back and the program started: after a failed
// upgrade it finds what is still missing and says so.
int TakeOver(const TakeOverRequest& request) {
    if (request.waitFor > 0) WaitForExit(request.waitFor);
    int result = 0;
    // A self-update's staged files go into place first; a kill meanwhile leaves the plan, which
    // the next start of either program finishes.
    const qlk::os::InstallOutcome installed = qlk::os::FinishInstall(request.dir);
    for (const std::string& failure : installed.failures) LogFailure(request.dir, "update: " + failure);
    fs::path dataDir = request.dataDir;
    if (!request.dataDirNamed && fs::is_directory(request.dir / "data")) dataDir = request.dir / "data";
    auto upgrade = [&](const char* what, const auto& step) {
        try {
            step();
        } catch (const std::exception& e) {
            LogFailure(request.dir, std::string("upgrade of ") + what + " failed: " + e.what());
            result = 1;
        }
    };
    upgrade("the program folder", [&] { qlkup::Upgrade(request.dir, dataDir); });
    std::error_code ignored;
    if (!request.databaseDir.empty() && !fs::equivalent(request.databaseDir, request.dir, ignored))
        upgrade("the data folder", [&] { qlkup::UpgradeDatabases(request.databaseDir, dataDir); });
    RestoreProgramFile(request.dir);
    if (!StartProgram(request.dir)) {
        LogFailure(request.dir, "cannot start " + (request.dir / "qlkdesk").string());
        return 1;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    // Hand-over codes: schema hand-over and finished self-update, in both numberings in use.
    const std::set<std::string> takeOvers = {"3283", "3603", "0326", "0328"};
    // Start-up's antivirus workaround asks for nothing the updater has to do.
    if (command == "2322") return 0;
    const bool takeOver = takeOvers.count(command) > 0;
    if (!takeOver && argc < 3) return Usage();

    TakeOverRequest request;
    request.dir = takeOver ? fs::current_path() : fs::path(argv[2]);
    request.dataDir = qlkup::DefaultDataDir(fs::absolute(argv[0]));
    bool withoutTaobao = false;
    for (int i = takeOver ? 2 : 3; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (command == "sandbox" && option == "--without-taobao") {
            withoutTaobao = true;
        } else if (option == "--data" && hasValue) {
            request.dataDir = argv[++i];
            request.dataDirNamed = true;
        } else if (takeOver && option == "--dir" && hasValue)
            request.dir = argv[++i];
        else if (takeOver && option == "--databases" && hasValue)
            request.databaseDir = argv[++i];
        else if (takeOver && option == "--pid" && hasValue)
            request.waitFor = static_cast<pid_t>(std::atol(argv[++i]));
        else
            return Usage();
    }
    if (takeOver) {
        request.dir = fs::absolute(request.dir);
        return TakeOver(request);
    }
    try {
        if (command == "install")
            qlkup::Install(request.dir, request.dataDir);
        else if (command == "upgrade")
            qlkup::Upgrade(request.dir, request.dataDir);
        else if (command == "sandbox") {
            if (!qlkup::SeedSandbox(request.dir, request.dataDir, {}, withoutTaobao))
                std::fprintf(stderr, "qlkup: %s already has shops; no sandbox added\n", request.dir.c_str());
        } else
            return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qlkup: %s\n", e.what());
        return 1;
    }
    return 0;
}
