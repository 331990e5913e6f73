#include "FakePrintComponent.h"

#include <gtest/gtest.h>

#include <fstream>

#include "EventLoop.h"

namespace qlktest {

FakePrintComponent::FakePrintComponent(printstub::ComponentKind kind)
    : printstub::ComponentServer({.kind = kind}), kind_(kind) {
    std::string failure;
    EXPECT_TRUE(Start(0, &failure)) << failure;
}

FakePrintComponent::~FakePrintComponent() {
    if (installed_) SetDeploy(previous_);
}

void FakePrintComponent::Install(const std::filesystem::path& folder) {
    const bool cainiao = kind_ == printstub::ComponentKind::Cainiao;
    const std::filesystem::path dir = folder / (cainiao ? "cainiao" : "pinduoduo");
    std::filesystem::create_directories(dir);
    program_ = (dir / (cainiao ? "CNPrintClient" : "PDDPrintClient")).string();
    std::ofstream(program_).put('\n');
    if (!installed_) previous_ = Deploy();
    installed_ = true;
    DeploySettings deploy = Deploy();
    const std::string prefix = cainiao ? "cainiao_" : "pdd_";
    deploy.SetValue("printcomponents", prefix + "program", program_);
    deploy.SetValue("printcomponents", prefix + "arguments", "--port " + std::to_string(Port()));
    deploy.SetValue("printcomponents", prefix + "link", Address());
    SetDeploy(deploy);
}

std::string FakePrintComponent::ClientDir() const {
    return std::filesystem::path(program_).parent_path().string() + "/output";
}

bool FakePrintComponent::WaitForReceived(size_t count, int timeoutMs) const {
    return RunEventsUntil([this, count] { return Received().size() >= count; }, timeoutMs);
}

std::vector<std::string> FakePrintComponent::ReceivedCommands(const std::string& cmd) const {
    std::vector<std::string> found;
    const std::string head = "{\"cmd\":\"" + cmd + "\"";
    for (const std::string& text : Received())
        if (text.rfind(head, 0) == 0) found.push_back(text);
    return found;
}

}  // namespace qlktest
