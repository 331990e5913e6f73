#include "core/Startup.h"

#include "platform/vcl/Forms.h"

namespace qlk::core {

namespace {

bool& EndFlag() {
    static bool requested = false;
    return requested;
}

}  // namespace

void BeginRun() { EndFlag() = false; }

void EndProgram() {
    EndFlag() = true;
    Application->Terminate();
}

bool EndRequested() { return EndFlag(); }

}  // namespace qlk::core
