#include "platform/os/Log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/os/Files.h"

namespace qlk::os {

namespace {

constexpr std::uint64_t kDefaultLimit = 4u << 20;
// A message longer than this is cut: a whole reply or page has no place in the log.
constexpr std::size_t kLongestMessage = 2000;

// Static initialisation runs on the thread that starts the program.
const std::thread::id kMainThread = std::this_thread::get_id();

struct LogState {
    std::mutex mutex;
    std::string file;
    std::uint64_t limit = kDefaultLimit;
};

LogState& Logging() {
    static LogState state;
    return state;
}

std::string& ThreadName() {
    thread_local std::string name;
    if (name.empty()) {
        static std::atomic<int> next{1};
        name = std::this_thread::get_id() == kMainThread ? "main" : "thread " + std::to_string(next++);
    }
    return name;
}

std::string Now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
    return text;
}

// One message is one line.
std::string OneLine(std::string_view message) {
    std::string line;
    line.reserve(std::min(message.size(), kLongestMessage));
    for (char c : message.substr(0, kLongestMessage)) {
        if (c == '\n')
            line += " | ";
        else if (c != '\r')
            line += c;
    }
    if (message.size() > kLongestMessage) line += " ...";
    return line;
}

std::string FileLocked() { return Logging().file.empty() ? ProgramDir() + "qlkdesk.log" : Logging().file; }

}  // namespace

void Log(std::string_view message) {
    const std::string line = Now() + " [" + ThreadName() + "] " + OneLine(message) + "\n";
    std::lock_guard lock(Logging().mutex);
    const std::string file = FileLocked();
    // Opened for each line, so a test or a support person can read or move it at any time.
    std::FILE* out = std::fopen(file.c_str(), "ab");
    if (!out) return;  // nowhere to write; the program goes on without its log
    std::fwrite(line.data(), 1, line.size(), out);
    const long size = std::ftell(out);
    std::fclose(out);
    if (size >= 0 && static_cast<std::uint64_t>(size) > Logging().limit) {
        std::error_code ignored;
        std::filesystem::rename(file, file + ".1", ignored);
    }
}

void LogSwallowed(std::string_view what, const std::exception& error) { Log(std::string(what) + ": " + error.what()); }

void LogSwallowed(std::string_view what) {
    try {
        if (std::current_exception()) std::rethrow_exception(std::current_exception());
        Log(what);
    } catch (const std::exception& error) {
        LogSwallowed(what, error);
    } catch (...) {
        Log(std::string(what) + ": an exception of unknown type");
    }
}

std::string LogFile() {
    std::lock_guard lock(Logging().mutex);
    return FileLocked();
}

void SetLogFile(const std::string& path) {
    std::lock_guard lock(Logging().mutex);
    Logging().file = path;
}

void SetLogLimit(std::uint64_t bytes) {
    std::lock_guard lock(Logging().mutex);
    Logging().limit = bytes == 0 ? kDefaultLimit : bytes;
}

std::string PreviousLogFile() { return LogFile() + ".1"; }

void SetThreadName(const std::string& name) { ThreadName() = name; }

}  // namespace qlk::os
