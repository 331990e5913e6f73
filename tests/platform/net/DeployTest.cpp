#include <gtest/gtest.h>

#include <fstream>

#include "platform/net/Deploy.h"
#include "platform/net/IdHTTP.h"
#include "support/FakeServices.h"
#include "support/ProgramFolder.h"

namespace {

TEST(Deploy, TheShippedFileAnEmptyOneAndNoneAllReachTheLocalStandInServerAndHoldNoKey) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    std::ofstream(folder.File("empty.ini")) << "[service]\nhost=\n";
    const DeploySettings settings[] = {DeploySettings::Load(qlktest::DataDir() / "deploy.ini"),
                                       DeploySettings::Load(folder.File("empty.ini")),
                                       DeploySettings::Load(folder.File("no-such.ini"))};
    for (const auto& s : settings) {
        EXPECT_EQ(s.ServiceHost(), "localhost:18080");
        EXPECT_EQ(s.ServiceAddress(), "127.0.0.1:18080");
        EXPECT_EQ(s.WebSite(), "http://localhost:18080/");
        EXPECT_EQ(s.DownloadHost(), "localhost:18080");
        EXPECT_EQ(s.GatewayHost("pdd"), "127.0.0.1:18080");
        EXPECT_EQ(s.Value("lan", "root"), "/mnt");
        EXPECT_EQ(s.UpdatePublicKey(), "") << "no publisher key is built in or shipped";
        for (const char* key :
             {"TaobaoAppKey", "CainiaoIsvKey", "ExpressDataMerchantId", "ExpressDataApiKey", "PddClientIdA",
              "PddClientSecretA", "PddClientIdB", "PddClientSecretB", "cainiao_link_secret"}) {
            EXPECT_EQ(s.Key(key), "") << key << ": no placeholder is built in or shipped";
            EXPECT_THROW(s.RequiredKey(key), EDeployKeyMissing) << key << ": never sent empty";
        }
    }
}

TEST(Deploy, ReadsSectionsKeysAndCommentsOfAnIniFile) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    std::ofstream(folder.File("deploy.ini")) << "; comment\r\n[service]\r\n host = maker.example:8080 \r\n"
                                             << "# another\n[keys]\nTaobaoAppKey=87654321\nbroken line\n";
    LoadDeploy(folder.Path());
    EXPECT_EQ(Deploy().ServiceHost(), "maker.example:8080");
    EXPECT_EQ(Deploy().Key("TaobaoAppKey"), "87654321");
    EXPECT_EQ(Deploy().ServiceAddress(), "127.0.0.1:18080");
    SetDeploy({});
}

TEST(FakeServices, PointsTheServiceAddressesAtTheFakeAndRestoresThem) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    std::string before = Deploy().ServiceHost();
    {
        qlktest::FakeServices services(folder.Path());
        services.Server().Script("/qlkdata/noticea.jsp", "0");
        TIdHTTP http;
        for (const std::string& host : {Deploy().ServiceHost(), Deploy().ServiceAddress()})
            EXPECT_EQ(http.Post("http://" + host + "/qlkdata/noticea.jsp", "user=admin"), "0") << host;
        EXPECT_EQ(services.Server().RequestsTo("/qlkdata/noticea.jsp").size(), 2u);
    }
    EXPECT_EQ(Deploy().ServiceHost(), before);
}

}  // namespace
