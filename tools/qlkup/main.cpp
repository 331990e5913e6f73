// qlkup: creates and upgrades the databases of a program folder, and takes over from the
// program when it hands over (schema upgrade, finished self-update).
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "Install.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: qlkup install DIR [--data DATADIR]\n"
                 "       qlkup upgrade DIR [--data DATADIR]\n"
                 "       qlkup 3283|3603|0326|0328 [--dir DIR] [--data DATADIR]\n");
    return 2;
}

// The program renames its own file to qlkdesk.dll before it hands over.
void RestoreProgramFile(const fs::path& dir) {
    const fs::path parked = dir / "qlkdesk.dll";
    const fs::path program = dir / "qlkdesk";
    if (!fs::exists(parked)) return;
    if (fs::exists(program))
        fs::remove(parked);  // an update brought a new program file
    else
        fs::rename(parked, program);
}

bool StartProgram(const fs::path& dir) {
    const std::string program = (dir / "qlkdesk").string();
    if (::chdir(dir.c_str()) != 0) return false;
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0;
}

int TakeOver(const fs::path& dir, const fs::path& dataDir) {
    qlkup::Upgrade(dir, dataDir);
    RestoreProgramFile(dir);
    if (!StartProgram(dir)) {
        std::fprintf(stderr, "qlkup: cannot start %s\n", (dir / "qlkdesk").c_str());
        return 1;
    }
    return 0;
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

    fs::path dir = takeOver ? fs::current_path() : fs::path(argv[2]);
    fs::path dataDir = qlkup::DefaultDataDir(fs::absolute(argv[0]));
    for (int i = takeOver ? 2 : 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--data" && i + 1 < argc)
            dataDir = argv[++i];
        else if (takeOver && option == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else
            return Usage();
    }
    try {
        if (takeOver) return TakeOver(fs::absolute(dir), dataDir);
        if (command == "install")
            qlkup::Install(dir, dataDir);
        else if (command == "upgrade")
            qlkup::Upgrade(dir, dataDir);
        else
            return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qlkup: %s\n", e.what());
        return 1;
    }
    return 0;
}
