/*
 * Maps a provider to its print component and gives what belongs to that component. PlaceOf reads
 * the deployment's keys under a prefix chosen by component and cuts the arguments into a list. The
 * remaining functions pick a download address or a message by the same two-way choice, in which
 * whatever is not Cainiao is treated as Pinduoduo.
 */
#include "printing/domain/PrintComponents.h"

#include "platform/net/Deploy.h"

namespace qlk::printing {

PrintComponent ComponentOf(int providerMode) {
    return providerMode == 4 ? PrintComponent::Pinduoduo : PrintComponent::Cainiao;
}

ComponentPlace PlaceOf(PrintComponent component, const DeploySettings& deploy) {
    const bool cainiao = component == PrintComponent::Cainiao;
    const std::string prefix = cainiao ? "cainiao_" : "pdd_";
    ComponentPlace place;
    place.program = deploy.Value("printcomponents", prefix + "program");
    const std::string arguments = deploy.Value("printcomponents", prefix + "arguments");
    size_t start = 0;
    while (start < arguments.size()) {
        const size_t blank = arguments.find(' ', start);
        const size_t end = blank == std::string::npos ? arguments.size() : blank;
        // Runs of blanks yield no empty argument, unlike SplitAtBlanks: "-a  -b" gives two. A
        // blank cannot be part of an argument, as quotes have no meaning here.
        if (end > start) place.arguments.push_back(arguments.substr(start, end - start));
        start = end + 1;
    }
    // The link alone has a default, a port on this machine that differs by component.
    place.link =
        deploy.Value("printcomponents", prefix + "link", cainiao ? "ws://127.0.0.1:13528" : "ws://127.0.0.1:5000");
    return place;
}

std::string InstallerAddress(PrintComponent component, const DeploySettings& deploy) {
    return deploy.Address("downloads",
                          component == PrintComponent::Cainiao ? "cainiao_print_setup" : "pdd_print_setup");
}

const char* InstallQuestion(PrintComponent component) {
    return component == PrintComponent::Cainiao ? "尚未安装阿里菜鸟打印组件，是否下载安装？"
                                                : "尚未安装拼多多打印组件，是否下载安装？";
}

const char* NotRunningMessage(PrintComponent component) {
    return component == PrintComponent::Cainiao ? "阿里菜鸟打印组件未启动，点【OK】后将自动启动，请稍后重试！"
                                                : "拼多多打印组件未启动，点【OK】后将自动启动，请稍后重试！";
}

const char* ComponentUnreachableMessage() {
    return "请检查打印机是否正常连接或者在屏幕右下角右键点击打印组件退出后重新打开！";
}

}  // namespace qlk::printing
