/*
 * Checks how deployment settings are read from an ini file and what callers get when a value is
 * absent or malformed. Settings come from DeploySettings::Load, from SetValue, or from the
 * program-wide object that LoadDeploy fills and Deploy() returns. Values are judged when they are
 * read: an address or host reader returns a usable text or raises EDeployKeyMissing, whose message
 * names section and key, and tests compare that message word for word. As the program-wide
 * settings outlive a test, a test that changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "platform/net/Deploy.h"
#include "platform/net/IdHTTP.h"
#include "platform/text/Gbk.h"
#include "support/FakeServices.h"
#include "support/LogCapture.h"
#include "support/ProgramFolder.h"

namespace {

// Shop tokens must never go to whatever listens on a port of this machine: an address nobody
// configured names its key instead.
TEST(Deploy, TheShippedFileAnEmptyOneAndNoneHoldNoAddressKeyOrSecret) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    std::ofstream(folder.File("empty.ini")) << "[service]\nhost=\n";
    // Three sources that must behave alike: the shipped file, a file whose host key is there but
    // empty, and a file that does not exist, which Load accepts without raising.
    const DeploySettings settings[] = {DeploySettings::Load(qlktest::DataDir() / "deploy.ini"),
                                       DeploySettings::Load(folder.File("empty.ini")),
                                       DeploySettings::Load(folder.File("no-such.ini"))};
    for (const auto& s : settings) {
        // Each reader stands beside the key its message must name. The lambdas hold s by reference
        // and are used only within this turn of the loop.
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
                // Reached only when a reader returned instead of raising, so any value at all is a
                // failure.
                ADD_FAILURE() << "an address nobody configured: " << value;
            } catch (const EDeployKeyMissing& e) {
                EXPECT_EQ(e.Message(),
                          "软件设置文件deploy.ini中缺少“" + key + "”，此功能无法使用，请填写后重新打开软件！");
            }
        }
        // Unlike the addresses, this folder has a built-in default, present even when no file was
        // read.
        EXPECT_EQ(s.Value("lan", "root"), "/mnt");
        EXPECT_EQ(s.UpdatePublicKey(), "") << "no publisher key is built in or shipped";
        for (const char* key :
             {"TaobaoAppKey", "CainiaoIsvKey", "ExpressDataMerchantId", "ExpressDataApiKey", "PddClientIdA",
              "PddClientSecretA", "PddClientIdB", "PddClientSecretB", "cainiao_link_secret"}) {
            // Key() reports an absent key as an empty text, while RequiredKey() raises for the
            // same key; code about to send a key relies on the second.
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
    // Mixes line ends, both comment signs, blanks around a key and its value, and a line without
    // "=". That line must be passed over without disturbing the values read before it.
    std::ofstream(folder.File("deploy.ini")) << "; comment\r\n[service]\r\n host = maker.example:8080 \r\n"
                                             << "# another\n[keys]\nTaobaoAppKey=87654321\nbroken line\n";
    // Takes the folder, not the file, and fills the settings that Deploy() hands out.
    LoadDeploy(folder.Path());
    EXPECT_EQ(Deploy().ServiceHost(), "maker.example:8080");
    EXPECT_EQ(Deploy().Key("TaobaoAppKey"), "87654321");
    EXPECT_THROW(Deploy().ServiceAddress(), EDeployKeyMissing);
    // Leaves the program-wide settings empty, so the values of this file do not reach the tests
    // that follow.
    SetDeploy({});
}

// An address key takes an http or https address with a host and no control character alone (a
// refused one is logged), a host key its host; a value padded with ideographic spaces (typed
// through a Chinese input method, GBK in the file) loses them. A wrong or empty value names its
// key, so nothing is opened or sent in its place.
TEST(Deploy, AddressKeysTakeWebAddressesAndIdeographicSpacesAreBlanks) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    qlktest::LogCapture log(folder.Path());
    // Binary mode and the GBK conversion put on disk exactly the bytes an edited file would hold.
    // The literal is split after \x01 because the escape would otherwise take the following b as
    // another hex digit.
    std::ofstream(folder.File("deploy.ini"), std::ios::binary) << qlk::gbk::FromUtf8(
        "[service]\r\nwebsite=　\r\nhost=　 maker.example:8080　\r\ndownloadpage=javascript:alert(1)\r\n"
        "[pages]\r\nseller_trade=file:///etc/passwd\r\ntracking_home=　HTTPS://track.example/\r\n"
        "waybill_records=//evil.example/\r\nbare=http://\r\nrooted=http:///etc/passwd\r\n"
        "portonly=https://user@:8080/\r\ncontrol=http://track.example/a\x01"
        "b\r\ntab=http://track.\texample/\r\n"
        "ipv6=http://[::1]:8080/q\r\n[couriers]\r\nsto_images=127.0.0.1:8/img\r\n");
    const DeploySettings s = DeploySettings::Load(folder.File("deploy.ini"));
    // Two messages under one exception type: this one for a value that is absent or blank, the
    // next for one that is present but no web address. A website of a single ideographic space is
    // therefore missing, not refused.
    const auto missing = [](const std::string& key) {
        return "软件设置文件deploy.ini中缺少“" + key + "”，此功能无法使用，请填写后重新打开软件！";
    };
    const auto refused = [](const std::string& key) {
        return "软件设置文件deploy.ini中的“" + key + "”不是http或https网址，此功能无法使用，请改正后重新打开软件！";
    };
    // The scheme is matched without regard to case and returned as typed, as tracking_home shows.
    // A user part and a port do not make up for an absent host, as portonly shows.
    const struct {
        std::function<std::string()> read;
        std::string value;  // or the message it raises
    } cases[] = {
        {[&] { return s.WebSite(); }, missing("[service] website")},
        {[&] { return s.ServiceHost(); }, "maker.example:8080"},
        {[&] { return s.DownloadPage(); }, refused("[service] downloadpage")},
        {[&] { return s.Address("pages", "seller_trade"); }, refused("[pages] seller_trade")},
        {[&] { return s.Address("pages", "tracking_home"); }, "HTTPS://track.example/"},
        {[&] { return s.Address("pages", "waybill_records"); }, refused("[pages] waybill_records")},
        {[&] { return s.Address("pages", "bare"); }, refused("[pages] bare")},
        {[&] { return s.Address("pages", "rooted"); }, refused("[pages] rooted")},
        {[&] { return s.Address("pages", "portonly"); }, refused("[pages] portonly")},
        {[&] { return s.Address("pages", "control"); }, refused("[pages] control")},
        {[&] { return s.Address("pages", "tab"); }, refused("[pages] tab")},
        {[&] { return s.Address("pages", "ipv6"); }, "http://[::1]:8080/q"},
        {[&] { return s.HostAndFolder("couriers", "sto_images"); }, "127.0.0.1:8/img"},
    };
    for (const auto& c : cases) {
        try {
            // One expected text serves both outcomes: a reader that returns where it should raise
            // fails here, as its value is not the message, and one that raises where it should
            // return fails in the handler.
            EXPECT_EQ(c.read(), c.value);
        } catch (const EDeployKeyMissing& e) {
            EXPECT_EQ(e.Message(), c.value);
        }
    }
    // The log line gives section and key, so a refused value can be traced to its place in the
    // file.
    EXPECT_TRUE(log.Contains("deploy.ini: [pages] rooted is no http or https address with a host; not used"))
        << log.Text();
}

// A host key takes a host name or numeric address with a port and nothing else: a user part, a
// path, a "#", a blank or a control character would send the request (and the shop's token) to
// another host. A refused value names its key and goes to the log; a folder key takes a plain path
// after its host.
TEST(Deploy, HostKeysTakeAHostAndNothingElse) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    qlktest::LogCapture log(folder.Path());
    const auto refused = [](const std::string& key) {
        return "软件设置文件deploy.ini中的“" + key +
               "”不是主机名或IP地址（可带端口），此功能无法使用，请改正后重新打开软件！";
    };
    const struct {
        std::string value;
        bool taken;
        // Defaults to the flag declared before it. Only "maker.example/evil" sets it apart: a host
        // key refuses the path, but in front of a folder it simply becomes part of the folder.
        bool takenBeforeAFolder = taken;  // as the host of a folder key
    } hosts[] = {
        {"maker.example:8080", true},
        {"localhost", true},
        {"127.0.0.1:18080", true},
        {"[::1]:8080", true},
        {"[::1]", true},
        {"api_gw-2.maker.example", true},
        {"evil.example#.maker.example", false},
        {"evil.example@maker.example", false},
        {"maker.example/evil", false, true},
        {"maker.example\\evil", false},
        {"maker.example?x=1", false},
        {"maker.example\x01", false},
        {"maker .example", false},
        {"http://maker.example", false},
        {"maker.example:", false},
        {"maker.example:99999", false},
        {"maker.example:80:81", false},
        {":8080", false},
        {"[::1", false},
        {"[::1]x", false},
        {"维护.example", false},
    };
    for (const auto& host : hosts) {
        // New settings for each host, so no value carries over from the one before. SetValue
        // stores whatever it is given; the refusal comes with the read.
        DeploySettings s;
        s.SetValue("gateways", "pdd", host.value);
        // The same text used as the front of a folder value, so a bad host must be caught there
        // too and not pass as part of the path.
        s.SetValue("couriers", "sto_images", host.value + "/couriers/sto-img");
        const std::pair<std::function<std::string()>, bool> reads[] = {
            {[&] { return s.GatewayHost("pdd"); }, host.taken},
            {[&] { return s.HostAndFolder("couriers", "sto_images"); }, host.takenBeforeAFolder}};
        for (const auto& [read, taken] : reads) {
            try {
                const std::string value = read();
                // Returning and raising are both checked against the flag, so a good host refused
                // fails just as a bad host taken does.
                EXPECT_TRUE(taken) << host.value << " was taken";
            } catch (const EDeployKeyMissing& e) {
                EXPECT_FALSE(taken) << host.value << ": " << e.Message();
            }
        }
    }
    DeploySettings s;
    s.SetValue("service", "host", "evil.example#");
    // The host is good here and the query after the folder is not; the message is still the one
    // for hosts.
    s.SetValue("couriers", "sto_images", "127.0.0.1:8/img?x=1");
    for (const auto& [read, key] :
         {std::pair<std::function<std::string()>, std::string>{[&] { return s.ServiceHost(); }, "[service] host"},
          {[&] { return s.HostAndFolder("couriers", "sto_images"); }, "[couriers] sto_images"}}) {
        try {
            // When read() raises, as expected, it does so before the failure is recorded, so only
            // a returned value is reported.
            ADD_FAILURE() << read();
        } catch (const EDeployKeyMissing& e) {
            EXPECT_EQ(e.Message(), refused(key));
        }
    }
    EXPECT_TRUE(log.Contains("deploy.ini: [service] host is no host name; not used")) << log.Text();
}

TEST(FakeServices, PointsTheServiceAddressesAtTheFakeAndRestoresThem) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    // Remembered before the fake exists, since its constructor changes the program-wide settings.
    const std::string before = Deploy().Value("service", "host");
    {
        qlktest::FakeServices services(folder.Path());
        // The reply is set before the first request, which would otherwise find nothing prepared
        // for this path.
        services.Server().Script("/qlkdata/noticea.jsp", "0");
        TIdHTTP http;
        // Both service keys must lead to the fake, so each gets one request and the server counts
        // two.
        for (const std::string& host : {Deploy().ServiceHost(), Deploy().ServiceAddress()})
            EXPECT_EQ(http.Post("http://" + host + "/qlkdata/noticea.jsp", "user=admin"), "0") << host;
        EXPECT_EQ(services.Server().RequestsTo("/qlkdata/noticea.jsp").size(), 2u);
    }
    // Read after the block, once the fake's destructor has run.
    EXPECT_EQ(Deploy().Value("service", "host"), before);
}

}  // namespace
