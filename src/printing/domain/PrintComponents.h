#pragma once
// The two local print components: which one a provider prints with, where this deployment has
// it installed (deploy.ini [printcomponents]), where it listens, and what the user is told.
#include <string>
#include <vector>

class DeploySettings;

namespace qlk::printing {

enum class PrintComponent { Cainiao = 1, Pinduoduo = 2 };

// Pinduoduo templates (provider 4) print with the Pinduoduo component, all others with Cainiao's.
PrintComponent ComponentOf(int providerMode);

struct ComponentPlace {
    std::string program;  // empty: not installed
    std::vector<std::string> arguments;
    std::string link;  // "ws://127.0.0.1:13528"
};
ComponentPlace PlaceOf(PrintComponent component, const DeploySettings& deploy);
// Where its installer is offered; raises EDeployKeyMissing when the deployment names none.
std::string InstallerAddress(PrintComponent component, const DeploySettings& deploy);

const char* InstallQuestion(PrintComponent component);
const char* NotRunningMessage(PrintComponent component);
// A component that takes no command, also over a new link.
const char* ComponentUnreachableMessage();

}  // namespace qlk::printing
