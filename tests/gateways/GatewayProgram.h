#pragma once
// The program started against the fake services, with the keys a deployment registers, a tick
// count the test holds still, and helpers to put an account and a template in place.
#include <string>

#include "core/Unit1.h"
#include "platform/net/Deploy.h"
#include "support/ProgramFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/StartedProgram.h"

namespace gatewaytest {

inline constexpr const char* kLinkSecret = "link-secret";
inline constexpr const char* kMerchantId = "1234567";
inline constexpr const char* kApiKey = "12345678-abcd-4ef0-9abc-1234567890ab";

class GatewayProgram {
public:
    GatewayProgram() {
        DeploySettings deploy = Deploy();
        deploy.SetValue("keys", "cainiao_link_secret", kLinkSecret);
        deploy.SetValue("keys", "ExpressDataMerchantId", kMerchantId);
        deploy.SetValue("keys", "ExpressDataApiKey", kApiKey);
        SetDeploy(deploy);
        program_.Start();
    }

    qlktest::FakeHttpServer& Server() { return program_.Server(); }
    qlktest::ScriptedDialogs& Dialogs() { return program_.Dialogs(); }
    qlktest::RecordedShell& Shell() { return program_.Shell(); }
    qlk::web::ScriptedWeb& Web() { return program_.Web(); }
    const qlktest::ProgramFolder& Folder() const { return folder_; }

private:
    qlktest::ProgramFolder folder_;
    qlktest::FakeTicks ticks_;
    qlktest::StartedProgram program_{folder_};
};

}  // namespace gatewaytest
