#pragma once
// Points the program's deployment values (deploy.ini) at a FakeHttpServer for the life of the
// fixture, and restores the previous values afterwards.
#include <filesystem>
#include <string>

#include "FakeHttpServer.h"
#include "platform/net/Deploy.h"

namespace qlktest {

// The base64 signature of `bytes` made with the stand-in's development key, as its hosts
// publish it beside a file (the tests' deploy.ini names that key as the publisher's).
std::string DevelopmentSignature(const std::string& bytes);

class FakeServices {
public:
    // Writes deploy.ini into `programDir` naming the fake as service (by host name "localhost"
    // and by numeric address), web site, download host and every gateway, and loads it.
    explicit FakeServices(const std::filesystem::path& programDir);
    ~FakeServices();

    FakeHttpServer& Server() { return server_; }

private:
    FakeHttpServer server_;
    DeploySettings previous_;
};

}  // namespace qlktest
