#pragma once
// A local print component of either kind on a free port, and the deploy values that make the
// program find it there: installed (its program a file in the test's folder) and listening. The
// component itself is tools/printstub's, so the tests talk to what the stand-in speaks.
#include <filesystem>
#include <string>
#include <vector>

#include "ComponentServer.h"
#include "platform/net/Deploy.h"

namespace qlktest {

class FakePrintComponent : public printstub::ComponentServer {
public:
    // Listens at once; the deploy values are set by Install.
    explicit FakePrintComponent(printstub::ComponentKind kind = printstub::ComponentKind::Cainiao);
    ~FakePrintComponent();

    // Names a program file in `folder`/<kind> as the component's, and this component's address
    // as its link, in the deploy values in force until the component goes.
    void Install(const std::filesystem::path& folder);
    // The folder the program takes as the component's: the program file's folder + "output".
    std::string ClientDir() const;
    const std::string& Program() const { return program_; }

    // Waits (bounded) until `count` texts have arrived; false when they did not.
    bool WaitForReceived(size_t count, int timeoutMs = 5000) const;
    // The received texts whose "cmd" is `cmd`.
    std::vector<std::string> ReceivedCommands(const std::string& cmd) const;

private:
    printstub::ComponentKind kind_;
    std::string program_;
    DeploySettings previous_;
    bool installed_ = false;
};

}  // namespace qlktest
