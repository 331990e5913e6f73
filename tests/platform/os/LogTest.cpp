#include "platform/os/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "support/ProgramFolder.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Log, LinesCarryTimeThreadAndOneMessageEach) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    qlktest::LogCapture log(folder.Path());
    qlk::os::Log("归档失败\nsecond line");
    std::thread([] {
        qlk::os::SetThreadName("download");
        qlk::os::LogSwallowed("merge step", std::runtime_error("disk full"));
    }).join();
    std::thread([] {
        try {
            throw 42;
        } catch (...) {
            qlk::os::LogSwallowed("odd throw");
        }
    }).join();

    const auto lines = Lines(log.Text());
    ASSERT_EQ(lines.size(), 3u) << log.Text();
    const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(.+?)\] (.*))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, stamp)) << lines[0];
    EXPECT_EQ(m[1], "main");
    EXPECT_EQ(m[2], "归档失败 | second line");
    ASSERT_TRUE(std::regex_match(lines[1], m, stamp)) << lines[1];
    EXPECT_EQ(m[1], "download");
    EXPECT_EQ(m[2], "merge step: disk full");
    ASSERT_TRUE(std::regex_match(lines[2], m, stamp)) << lines[2];
    EXPECT_NE(m[1], "main");
    EXPECT_EQ(m[2], "odd throw: an exception of unknown type");
}

TEST(Log, ManyThreadsAtOnceLoseNoLineAndTheLimitKeepsOnePredecessor) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    qlktest::LogCapture log(folder.Path());
    qlk::os::SetLogLimit(4000);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 50; ++i) qlk::os::Log("writer " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& w : writers) w.join();
    qlk::os::SetLogLimit(0);

    EXPECT_LE(std::filesystem::file_size(log.File()), 4000u + 100u);
    ASSERT_TRUE(std::filesystem::exists(qlk::os::PreviousLogFile()));
    EXPECT_FALSE(std::filesystem::exists(qlk::os::PreviousLogFile() + ".1"));
    // The newest lines are all there, whole; older ones went with earlier predecessors.
    const auto lines = Lines(log.Text());
    ASSERT_FALSE(lines.empty());
    const std::regex whole(R"(.* \[.+\] writer \d line \d+)");
    for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

}  // namespace
