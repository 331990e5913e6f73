#pragma once
// The archiver of the deployment replaced by a script in `folder`, with its time-out in seconds;
// the test's program restores the deployment when it ends.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/net/Deploy.h"

namespace qlktest {

inline void UseArchiverStandIn(const std::filesystem::path& folder, const std::string& script,
                               const char* timeoutSeconds) {
    const std::filesystem::path file = folder / "archiver";
    std::ofstream(file) << "#!/bin/sh\n" << script << "\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    DeploySettings deploy = Deploy();
    deploy.SetValue("update", "archiver", file.string());
    deploy.SetValue("exchange", "timeout", timeoutSeconds);
    SetDeploy(deploy);
}

}  // namespace qlktest
