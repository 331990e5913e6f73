#pragma once
// A program folder as the installer leaves it, made once for the process, for the readers that
// consult the installed tables (regions, the template catalogue, the accounts).
#include <filesystem>

#include "Install.h"
#include "fuzz/FuzzInput.h"
#include "platform/data/ADO.h"

namespace qlk::fuzz {

inline const std::filesystem::path& InstalledProgram() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path dir = ProcessFolder() / "program";
        std::filesystem::create_directories(dir);
        qlkup::Install(dir, QLK_DATA_DIR);
        return dir;
    }();
    return folder;
}

// A database of that folder, open for the process.
inline TADOConnection& Opened(const char* file) {
    auto* connection = new TADOConnection;
    connection->SetConnectionString((InstalledProgram() / file).string());
    connection->Open();
    return *connection;
}

inline TADOConnection& OrderFile() {
    static TADOConnection& orders = Opened("order.dba");
    return orders;
}

inline TADOConnection& ArchiveFile() {
    static TADOConnection& archive = Opened("backup.dba");
    return archive;
}

}  // namespace qlk::fuzz
