#pragma once
// A run's session over a test's program folder, without the program: both files open and the
// order list's query and grid buffer read.
#include <string>

#include "core/domain/Session.h"
#include "support/ProgramFolder.h"

namespace ordertest {

class ListSession {
public:
    explicit ListSession(const qlktest::ProgramFolder& folder,
                         const std::string& list = "select * from shou order by paytime desc") {
        session.OrderConnection().SetConnectionString(folder.OrderDb().string());
        session.BackupConnection().SetConnectionString(folder.BackupDb().string());
        session.OrderConnection().Open();
        session.BackupConnection().Open();
        session.ListQuery().SetSQL(SqlFragment(list));
        session.ListQuery().Open();
        session.ListBuffer().Open();
    }

    TADOQuery& Orders() { return session.ListQuery(); }
    TMemTableEh& Buffer() { return session.ListBuffer(); }

    qlk::core::Session session;
};

}  // namespace ordertest
