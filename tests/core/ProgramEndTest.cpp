// The end of a whole run: started, logged in and closed as a user closes it, the program's process
// ends with status 0, also after the web-page reader showed a page in the real page engine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "core/Unit1.h"
#include "download/Unit19.h"
#include "platform/web/WebBrowser.h"
#include "support/ChildTest.h"
#include "support/EventLoop.h"
#include "support/StartedProgram.h"

namespace {

using qlktest::ProgramFolder;
using qlktest::StartedProgram;

// The run of the end test, started as its child: everything after the test's own end (the test
// program's application, then its process) is what the parent looks at.
TEST(ProgramEndRun, ClosesAfterTheLogin) {
    const char* use = std::getenv("QLK_PROGRAM_END");
    if (!use) GTEST_SKIP() << "runs only as the child of the end test";
    ProgramFolder folder;
    StartedProgram program(folder);
    const int status = program.Run([&] {
        if (std::string(use) == "web") {
            qlk::web::SetEngineFactory({});
            const auto page = folder.File("page.html");
            std::ofstream(page) << "<html><body>订单</body></html>";
            Form19->CppWebBrowser1->Navigate(page.string());
            ASSERT_TRUE(qlktest::RunEventsUntil([] { return !Form19->CppWebBrowser1->Busy(); }));
        }
        program.Dialogs().AnswerMessage(IDYES);
        Form1->Close();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Form1, nullptr) << "the run ends with its windows";
}

std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ProgramEnd, AClosedRunEndsItsProcessWithStatusZero) {
    ProgramFolder logs;
    for (const std::string use : {"plain", "web"}) {
        const auto output = logs.File("output-" + use + ".txt");
        const int outputFile = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_NE(outputFile, -1);
        const pid_t child = qlktest::StartChildTest("ProgramEndRun.ClosesAfterTheLogin", {"QLK_PROGRAM_END=" + use},
                                                    outputFile, outputFile);
        ::close(outputFile);
        ASSERT_NE(child, 0);
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 6000 && ended == 0; ++i) {
            ended = ::waitpid(child, &status, WNOHANG);
            if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << use << ": the run did not end";
            continue;
        }
        const std::string outputText = FileText(output);
        if (!WIFEXITED(status)) {
            ADD_FAILURE() << use << ": ended by signal " << WTERMSIG(status) << "\n" << outputText;
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), 0) << use << "\n" << outputText;
        EXPECT_EQ(outputText.find("still not deleted"), std::string::npos) << use << "\n" << outputText;
    }
}

}  // namespace
