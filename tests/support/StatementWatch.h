#pragma once
// Hands each statement the program starts on the order file to a handler, before it runs: on
// the window's connection and on every connection opened meanwhile (work that goes aside, a batch
// run, opens its own).
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <string_view>

#include "core/Unit1.h"

namespace qlktest {

class StatementWatch {
public:
    using Handler = std::function<void(sqlite3* db, std::string_view sql)>;
    explicit StatementWatch(Handler onStatement) : onStatement_(std::move(onStatement)) {
        current = this;
        Hook(Form1->ADOConnection2->Handle());
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Opened));
    }
    ~StatementWatch() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Opened));
        sqlite3_trace_v2(Form1->ADOConnection2->Handle(), 0, nullptr, nullptr);
        current = nullptr;
    }
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

private:
    static int Opened(sqlite3* db, const char**, const sqlite3_api_routines*) {
        Hook(db);
        return SQLITE_OK;
    }
    static void Hook(sqlite3* db) { sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &Started, nullptr); }
    static int Started(unsigned, void*, void* statement, void* sql) {
        if (StatementWatch* watch = current)
            watch->onStatement_(sqlite3_db_handle(static_cast<sqlite3_stmt*>(statement)),
                                static_cast<const char*>(sql));
        return 0;
    }
    static inline std::atomic<StatementWatch*> current = nullptr;
    Handler onStatement_;
};

}  // namespace qlktest
