// The update packages of devserver: each signed with the development key the program trusts by
// default, unpackable by the archiver.
#include <gtest/gtest.h>

#include <QProcess>

#include <fstream>

#include "Devserver.h"
#include "platform/net/Base64.h"
#include "platform/net/Deploy.h"
#include "platform/net/IdHTTP.h"
#include "platform/text/Signature.h"
#include "support/ProgramFolder.h"

namespace {

using devservertest::Devserver;

TEST(DevserverUpdate, PackagesAreSignedWithTheDefaultKeyAndHoldTheUpdater) {
    Devserver server({});
    TIdHTTP http;
    for (const char* name : {"app.zip", "appt.zip"}) {
        SCOPED_TRACE(name);
        const std::string url = server.Origin() + "/files/" + name;
        const std::string package = http.Get(url);
        const std::string signature = Base64Decode(Trim(http.Get(url + ".sig")));
        EXPECT_TRUE(qlk::secure::VerifyEd25519(package, signature, Base64Decode(DeploySettings().UpdatePublicKey())));

        qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
        std::ofstream(folder.File("app.zip"), std::ios::binary) << package;
        QProcess archiver;
        archiver.setWorkingDirectory(QString::fromStdString(folder.Path().string()));
        archiver.start("7zz", {"x", "app.zip", "-y", "-bso0", "-bsp0", "-ostaging"});
        ASSERT_TRUE(archiver.waitForFinished(30000));
        EXPECT_EQ(archiver.exitCode(), 0);
        const auto updater = folder.File("staging/qlkup");
        ASSERT_TRUE(std::filesystem::exists(updater)) << "devserver's folder holds the updater";
        EXPECT_NE(std::filesystem::status(updater).permissions() & std::filesystem::perms::owner_exec,
                  std::filesystem::perms::none);
    }
    EXPECT_NE(http.Get(server.Origin() + "/download.htm").find("</html>"), std::string::npos);
}

}  // namespace
