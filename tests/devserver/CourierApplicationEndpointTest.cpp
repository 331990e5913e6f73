// devserver's courier account application: a complete application in the service's single-quoted
// form is taken; one without a branch, in another form or without a signature of the shipped key
// is refused.
#include <gtest/gtest.h>

#include "Devserver.h"
#include "platform/net/IdHTTP.h"
#include "support/ProgramFolder.h"

namespace {

using devservertest::Devserver;

// The placeholders of the deploy.ini the program ships with.
using devservertest::kApiKey;

std::string StringReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string Apply(const Devserver& server, const std::string& data, const std::string& key = kApiKey) {
    TIdHTTP http;
    return http.Post(server.Origin() + "/api/Eorderservice", devservertest::ExpressDataBody(data, "1107", key));
}

TEST(CourierApplicationEndpoint, TakesACompleteApplicationAndRefusesOneWithoutBranch) {
    Devserver server({"--deploy", (qlktest::DataDir() / "deploy.ini").string()});
    const std::string head =
        "{'ShipperCode':'YD','Company':'快递鸟','Name':'张三','Mobile': '13800138000',"
        "'ProvinceName':'浙江省','CityName':'杭州市','ExpAreaName':'西湖区','Address':'文三路 A&B 1号',";
    const struct {
        const char* name;
        std::string data;
        std::string key;
        const char* expected;
    } cases[] = {
        {"complete", head + "'StationName':'西湖网点'}", kApiKey, "\"Success\":true"},
        {"no branch", head + "'StationName':''}", kApiKey, "\"ResultCode\":\"105\""},
        {"another key", head + "'StationName':'西湖网点'}", "another-key", "\"ResultCode\":\"103\""},
        {"double quotes",
         R"({"ShipperCode":"YD","Company":"快递鸟","Name":"张三","Mobile":"13800138000","ProvinceName":"浙江省",)"
         R"("CityName":"杭州市","ExpAreaName":"西湖区","Address":"文三路1号","StationName":"西湖网点"})",
         kApiKey, "\"ResultCode\":\"101\""},
        {"mobile without its blank", StringReplaceAll(head, "': '", "':'") + "'StationName':'西湖网点'}", kApiKey,
         "\"ResultCode\":\"101\""},
    };
    for (const auto& c : cases) {
        const std::string reply = Apply(server, c.data, c.key);
        EXPECT_NE(reply.find(c.expected), std::string::npos) << c.name << ": " << reply;
    }
}

}  // namespace
