// The platforms' JSON replies are read on the download thread and the UI thread at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "download/domain/JsonText.h"

namespace {

TEST(JsonText, ThreadsParsingAtOnceEachReadTheirOwnText) {
    constexpr int kThreads = 4, kRounds = 3000;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < kRounds; ++i) {
                const std::string tid = std::to_string(t) + "-" + std::to_string(i);
                // A broken text in between leaves a reader with errors and half-built nodes.
                const std::string text = i % 3 == 2 ? R"({"trade":{"tid":")" + tid + R"(",)"
                                                    : R"({"trade":{"tid":")" + tid + R"(","orders":[1,2,3]}})";
                const auto root = qlk::download::ParseJson(text);
                const bool right = i % 3 == 2 ? !root
                                              : root && (*root)["trade"]["tid"].asString() == tid &&
                                                    (*root)["trade"]["orders"].size() == 3;
                if (!right) ++wrong;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
