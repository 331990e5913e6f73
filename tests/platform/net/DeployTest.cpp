#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "platform/net/Deploy.h"
#include "platform/net/IdHTTP.h"
#include "support/FakeServices.h"
#include "support/ProgramFolder.h"

namespace {

// Shop tokens must never go to whatever listens on a port of this machine: an address nobody
// configured names its key instead.
TEST(Deploy, TheShippedFileAnEmptyOneAndNoneHoldNoAddressKeyOrSecret) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    std::ofstream(folder.File("empty.ini")) << "[service]\nhost=\n";
    const DeploySettings settings[] = {DeploySettings::Load(qlktest::DataDir() / "deploy.ini"),
                                       DeploySettings::Load(folder.File("empty.ini")),
                                       DeploySettings::Load(folder.File("no-such.ini"))};
    for (const auto& s : settings) {
        const std::pair<std::function<std::string()>, std::string> addresses[] = {
            {[&] { return s.ServiceHost(); }, "[service] host"},
            {[&] { return s.ServiceAddress(); }, "[service] address"},
            {[&] { return s.WebSite(); }, "[service] website"},
            {[&] { return s.DownloadHost(); }, "[service] download"},
            {[&] { return s.DownloadPage(); }, "[service] downloadpage"},
            {[&] { return s.GatewayHost("pdd"); }, "[gateways] pdd"},
            {[&] { return s.Address("downloads", "cainiao_print_setup"); }, "[downloads] cainiao_print_setup"},
        };
        for (const auto& [address, key] : addresses) {
            SCOPED_TRACE(key);
            try {
                const std::string value = address();
                ADD_FAILURE() << "an address nobody configured: " << value;
            } catch (const EDeployKeyMissing& e) {
                EXPECT_EQ(e.Message(),
                          "软件设置文件deploy.ini中缺少“" + key + "”，此功能无法使用，请填写后重新打开软件！");
            }
        }
        EXPECT_EQ(s.Value("lan", "root"), "/mnt");
        EXPECT_EQ(s.UpdatePublicKey(), "") << "no publisher key is built in or shipped";
        for (const char* key :
             {"TaobaoAppKey", "CainiaoIsvKey", "ExpressDataMerchantId", "ExpressDataApiKey", "PddClientIdA",
              "PddClientSecretA", "PddClientIdB", "PddClientSecretB", "cainiao_link_secret"}) {
            EXPECT_EQ(s.Key(key), "") << key << ": no placeholder is built in or shipped";
            EXPECT_THROW(s.RequiredKey(key), EDeployKeyMissing) << key << ": never sent empty";
        }
    }
    std::ifstream shipped(qlktest::DataDir() / "deploy.ini");
    const std::string text(std::istreambuf_iterator<char>(shipped), {});
    EXPECT_EQ(text.find("18080"), std::string::npos) << "the stand-in's addresses belong to the sandbox";
}

TEST(Deploy, ReadsSectionsKeysAndCommentsOfAnIniFile) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    std::ofstream(folder.File("deploy.ini")) << "; comment\r\n[service]\r\n host = maker.example:8080 \r\n"
                                             << "# another\n[keys]\nTaobaoAppKey=87654321\nbroken line\n";
    LoadDeploy(folder.Path());
    EXPECT_EQ(Deploy().ServiceHost(), "maker.example:8080");
    EXPECT_EQ(Deploy().Key("TaobaoAppKey"), "87654321");
    EXPECT_THROW(Deploy().ServiceAddress(), EDeployKeyMissing);
    SetDeploy({});
}

TEST(FakeServices, PointsTheServiceAddressesAtTheFakeAndRestoresThem) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    const std::string before = Deploy().Value("service", "host");
    {
        qlktest::FakeServices services(folder.Path());
        services.Server().Script("/qlkdata/noticea.jsp", "0");
        TIdHTTP http;
        for (const std::string& host : {Deploy().ServiceHost(), Deploy().ServiceAddress()})
            EXPECT_EQ(http.Post("http://" + host + "/qlkdata/noticea.jsp", "user=admin"), "0") << host;
        EXPECT_EQ(services.Server().RequestsTo("/qlkdata/noticea.jsp").size(), 2u);
    }
    EXPECT_EQ(Deploy().Value("service", "host"), before);
}

}  // namespace
