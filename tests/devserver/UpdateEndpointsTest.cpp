// The update packages of devserver: each with a manifest naming the announced latest version and
// the package's digest, signed with the development key, and unpackable by the archiver.
#include <gtest/gtest.h>

#include <QProcess>

#include <fstream>

#include "Devserver.h"
#include "platform/net/Base64.h"
#include "platform/net/Deploy.h"
#include "platform/net/IdHTTP.h"
#include "platform/text/PackageManifest.h"
#include "platform/text/Signature.h"
#include "support/ProgramFolder.h"

namespace {

using devservertest::Devserver;

// Follows an update package the way an updater would: the signature vouches for the manifest, the
// manifest's digest for the package, and the package must unpack to an executable updater. Both
// package names go through the same steps, against the version the server was told to announce.
TEST(DevserverUpdate, PackagesHaveASignedManifestAndHoldTheUpdater) {
    Devserver server({"--latest", "781"});
    const std::string developmentKey =
        Base64Decode(DeploySettings::Load(qlktest::DevelopmentDeployFile()).UpdatePublicKey());
    TIdHTTP http;
    for (const char* name : {"app.zip", "appt.zip"}) {
        SCOPED_TRACE(name);
        const std::string url = server.Origin() + "/files/" + name;
        const std::string package = http.Get(url);
        const std::string manifest = http.Get(url + ".manifest");
        // The signature is served as Base64 text, so surrounding blanks are trimmed before
        // decoding. The manifest is left untouched, because the signature covers its exact bytes.
        const std::string signature = Base64Decode(Trim(http.Get(url + ".manifest.sig")));
        EXPECT_TRUE(qlk::secure::VerifyEd25519(manifest, signature, developmentKey));
        const auto named = qlk::secure::ParseManifest(manifest);
        // Stops here when the manifest cannot be parsed, since the next lines dereference the
        // result.
        ASSERT_TRUE(named) << manifest;
        EXPECT_EQ(named->version, "781");
        EXPECT_EQ(named->sha256, qlk::secure::Sha256Hex(package));

        qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the archiver opens it.
        std::ofstream(folder.File("app.zip"), std::ios::binary) << package;
        QProcess archiver;
        archiver.setWorkingDirectory(QString::fromStdString(folder.Path().string()));
        // -y answers questions in advance so the archiver cannot wait for input, and -ostaging
        // unpacks into a folder under the working directory.
        archiver.start("7zz", {"x", "app.zip", "-y", "-bso0", "-bsp0", "-ostaging"});
        ASSERT_TRUE(archiver.waitForFinished(30000));
        EXPECT_EQ(archiver.exitCode(), 0);
        const auto updater = folder.File("staging/qlkup");
        ASSERT_TRUE(std::filesystem::exists(updater)) << "devserver's folder holds the updater";
        // Existing is not enough: the archive must also carry the owner's execute permission
        // through unpacking.
        EXPECT_NE(std::filesystem::status(updater).permissions() & std::filesystem::perms::owner_exec,
                  std::filesystem::perms::none);
    }
    EXPECT_NE(http.Get(server.Origin() + "/download.htm").find("</html>"), std::string::npos);
}

}  // namespace
