#pragma once
// What the program and its page engine module hand each other. The engine (Chromium) lives in a
// module of its own, "libqlk_pageengine.so" beside the program: its libraries take most of a
// process's start, which a process that shows no page need not pay.
#include <filesystem>
#include <string>

#include "platform/web/WebBrowser.h"

namespace qlk::web {

// The program's rules the engine applies.
struct EngineRules {
    std::filesystem::path (*helpFileFor)(const std::string& address);
    bool (*mayLoadNetworkPictures)(const std::string& address);
    const char* documentHtmlScript;
    // Where the pages' profile keeps its cookies and storage, so a login outlives the program.
    std::filesystem::path (*profileFolder)();
};

inline constexpr const char* kEngineModuleFile = "libqlk_pageengine.so";
// void(): registers the help scheme; runs before the engine's first page.
inline constexpr const char* kRegisterSchemesEntry = "qlk_register_page_schemes";
// Engine*(EngineEvents&, const EngineRules&): a new engine the caller owns.
inline constexpr const char* kMakeEngineEntry = "qlk_make_page_engine";

using RegisterSchemesFunction = void();
using MakeEngineFunction = Engine*(EngineEvents& events, const EngineRules& rules);

}  // namespace qlk::web
