// A failure as the user reads it: the program's own words, never the technical text.
#include <gtest/gtest.h>

#include "core/Databases.h"
#include "core/Failures.h"
#include "platform/data/DataSet.h"
#include "platform/net/IdHTTP.h"
#include "platform/os/IniFiles.h"
#include "platform/vcl/Forms.h"
#include "support/ScriptedDialogs.h"

namespace {

// Database errors are told apart by their text, even when it is embedded in a longer one. An
// Exception already in the program's words passes unchanged, while a std::runtime_error gets the
// general sentence that points to the log.
TEST(Failures, TechnicalTextsReachTheUserInTheProgramsWords) {
    struct Case {
        // Keeps the exception's real type, which a table of base-class objects would cut off.
        std::exception_ptr error;
        const char* shown;
    };
    const Case cases[] = {
        {std::make_exception_ptr(EDatabaseError("database is locked")), "数据库正被其他电脑或程序使用，请稍后再试！"},
        {std::make_exception_ptr(EDatabaseError("statement failed: attempt to write a readonly database")),
         "数据文件所在的文件夹无法写入，订单无法保存。请检查文件夹的权限，或把软件装到可以写入的位置！"},
        {std::make_exception_ptr(EDatabaseError("file is not a database in: SELECT * FROM \"tuser\"")),
         "文件遭到破坏，请联系售后进行修复或者换一个位置重新安装软件！"},
        {std::make_exception_ptr(EIniFileError("cannot write /x/daviz.dba: Read-only file system")),
         "软件所在文件夹无法写入，设置将不会被保存。请检查文件夹的权限。"},
        {std::make_exception_ptr(EIdException("Couldn't connect to server")),
         "网络连接失败，请检查网络是否已连接后重试！"},
        {std::make_exception_ptr(qlk::core::ESchemaMissing("shou", "oaid")),
         "数据库的数据表“shou”缺少字段“oaid”，请重新打开软件完成升级，或与售后联系！"},
        {std::make_exception_ptr(Exception("找不到要修改的订单")), "找不到要修改的订单"},
        {std::make_exception_ptr(std::runtime_error("vector::_M_range_check")),
         "操作未能完成，请重试；详细原因已记入软件文件夹中的qlkdesk.log，如仍不行请与售后联系。"},
    };
    for (const Case& c : cases) {
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception& e) {
            // Receives the error as std::exception, the way a general handler would.
            EXPECT_EQ(qlk::core::InOwnWords(e), c.shown) << e.what();
        }
    }
}

// Covers the route through the application's handler instead of calling InOwnWords directly.
TEST(Failures, AnExceptionThatReachesTheApplicationIsShownInTheProgramsWords) {
    qlktest::ScriptedDialogs dialogs;
    qlk::core::InstallFailureReporting();
    // Queued before the exception is handed over, since the message is shown during that call.
    dialogs.AnswerMessage(IDOK);
    Application->HandleException(EDatabaseError("database is locked"));
    EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::string>{"数据库正被其他电脑或程序使用，请稍后再试！"});
    // Both handlers outlive this test, so they are cleared for the tests that follow.
    Application->OnException = nullptr;
    TIniFile::SetWriteFailureHandler({});
}

}  // namespace
