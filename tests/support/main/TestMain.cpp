// Every test program runs with one QApplication on the offscreen platform, so widgets can be
// created without a display. Passwords are hashed with few rounds: a login per test would
// otherwise spend most of the test's time in the hash. The page engine loads only in the tests
// that show a real page; old .xls workbooks are read by the built reader program.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/sheet/SheetReader.h"
#include "platform/text/PasswordHash.h"
#include "platform/web/WebBrowser.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qlk::secure::SetPasswordHashRounds(1000);
    qlk::web::SetEngineModule(QLK_PAGE_ENGINE_MODULE);
    qlk::sheet::SetXlsReaderProgram(QLK_XLS_READER_PROGRAM);
    qlk::web::PrepareEngine(qlk::web::EngineLoad::AtFirstPage);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
