#pragma once
// The built devserver program, started on a free port for one test and stopped after it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/Base64.h"
#include "platform/text/Md5.h"
#include "platform/text/SysUtils.h"

extern char** environ;

namespace devservertest {

// The sandbox's credentials, as devserver's development.ini and sandbox know them.
inline const std::string kClientA = "a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6";
inline const std::string kSecretA = "9c8b7a6f5e4d3c2b1a0f9e8d7c6b5a4f3e2d1c0b";
inline const std::string kClientB = "b0c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5";
inline const std::string kSecretB = "e1d2c3b4a5f6e7d8c9b0a1f2e3d4c5b6a7f8e9d0";
inline const std::string kLinkSecret = "sandbox-link-secret";
inline const std::string kMerchant = "1234567";
inline const std::string kApiKey = "00000000-0000-0000-0000-000000000000";

// A form body for the express-data service: `data` of `requestType`, signed with `key`.
inline std::string ExpressDataBody(const std::string& data, const std::string& requestType,
                                   const std::string& key = kApiKey, const std::string& merchant = kMerchant) {
    return "RequestData=" + data + "&EBusinessID=" + merchant + "&RequestType=" + requestType +
           "&DataSign=" + Base64Encode(LowerCase(Md5HexUpper(data + key))) + "&DataType=2";
}

// A router call's timestamp: now, in the platform's seconds.
inline std::string RouterTimestamp() { return std::to_string(static_cast<long long>(::time(nullptr))); }

// A form body for the Pinduoduo router: `pairs` in their order, then the sign of `clientId`'s
// `secret` over every pair sorted by name.
inline std::string RouterBody(const std::string& clientId, const std::string& secret,
                              std::vector<std::pair<std::string, std::string>> pairs) {
    pairs.emplace_back("client_id", clientId);
    std::string body;
    for (const auto& [name, value] : pairs) body += (body.empty() ? "" : "&") + name + "=" + value;
    std::sort(pairs.begin(), pairs.end());
    std::string signed_ = secret;
    for (const auto& [name, value] : pairs) signed_ += name + value;
    return body + "&sign=" + Md5HexUpper(signed_ + secret);
}

inline std::filesystem::path DevserverProgram() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "tools" / "devserver";
}

class Devserver {
public:
    explicit Devserver(std::vector<std::string> args) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::string program = DevserverProgram().string();
        args.insert(args.begin(), {program, "--port", "0"});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        if (failed) throw std::runtime_error("cannot start " + program);
        // The first line names the port: "devserver listening on 127.0.0.1:<port>".
        FILE* out = fdopen(pipeFds[0], "r");
        char line[256] = {};
        if (!fgets(line, sizeof line, out)) throw std::runtime_error("devserver printed nothing");
        fclose(out);
        std::string text = line;
        origin_ = "http://127.0.0.1:" + std::to_string(std::stoi(text.substr(text.rfind(':') + 1)));
    }
    // A devserver that does not stop within ten seconds is killed, so a fault in it fails the
    // test instead of hanging it (it would keep the test's output open).
    ~Devserver() {
        kill(pid_, SIGTERM);
        for (int waited = 0; waited < 1000; ++waited) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            usleep(10000);
        }
        ADD_FAILURE() << "devserver did not stop on SIGTERM";
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& Origin() const { return origin_; }

private:
    pid_t pid_ = 0;
    std::string origin_;
};

}  // namespace devservertest
