// qlkup: creates and upgrades the databases of a program folder.
#include <cstdio>
#include <filesystem>
#include <string>

#include "Install.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: qlkup install DIR [--data DATADIR]\n"
                 "       qlkup upgrade DIR [--data DATADIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string command = argv[1];
    std::filesystem::path dir = argv[2];
    std::filesystem::path dataDir = qlkup::DefaultDataDir(std::filesystem::absolute(argv[0]));
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--data" && i + 1 < argc)
            dataDir = argv[++i];
        else
            return Usage();
    }
    try {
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
