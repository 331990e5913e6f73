#pragma once
// While it lives, the program loads the recording print engine, so the tests of the engine's
// callers read what was asked of it instead of printing.
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/printengine/PrintEngine.h"

namespace qlktest {

class RecordingEngineScope {
public:
    RecordingEngineScope()
        : previous_(SetPrintEngineFactory(
              [](const std::filesystem::path&) { return std::make_unique<RecordingPrintEngine>(); })) {}
    ~RecordingEngineScope() { SetPrintEngineFactory(std::move(previous_)); }
    RecordingEngineScope(const RecordingEngineScope&) = delete;
    RecordingEngineScope& operator=(const RecordingEngineScope&) = delete;
    // The real engine from now on, for the engine's own tests; call before the windows exist.
    void UseOwnEngine() { SetPrintEngineFactory({}); }

private:
    PrintEngineFactory previous_;
};

}  // namespace qlktest
