#pragma once
// The built devserver program, started on a free port for one test and stopped after it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace devservertest {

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
    ~Devserver() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& Origin() const { return origin_; }

private:
    pid_t pid_ = 0;
    std::string origin_;
};

}  // namespace devservertest
