// Every test program runs with one QApplication on the offscreen platform, so widgets can be
// created without a display.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/web/WebBrowser.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qlk::web::PrepareEngine();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
