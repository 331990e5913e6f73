#pragma once
// Users for tests of the started program: rows of userid and a login as one of them.
#include <string>

#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "core/Unit15.h"

namespace coretest {

struct UserRow {
    std::string user;
    std::string pass;  // stored as given: a hash, or an older program's plain text
    int bz = 0;
    int index = 1;
    std::string rights = "1,1,1,1,1";  // odedit,mbedit,sysedit,useredit,exledit
    std::string sess = "0";
    std::string email;
};

inline void AddUser(const qlktest::ProgramFolder& folder, const UserRow& row) {
    qlktest::Execute(
        folder.OrderDb(),
        "insert into userid (user,pass,odedit,mbedit,sysedit,useredit,exledit,bz,\"index\",email,sess,resess) "
        "values ('" +
            row.user + "','" + row.pass + "'," + row.rights + "," + std::to_string(row.bz) + "," +
            std::to_string(row.index) + ",'" + row.email + "','" + row.sess + "','0')");
}

// Picks `user` in the login's account list as a user does.
inline void Pick(TForm15& login, const std::string& user) {
    login.ComboBox1->SetItemIndex(login.ComboBox1->Items()->IndexOf(user));
    login.ComboBox1CloseUp(login.ComboBox1);
}

// Starts the program and logs in as `user` with `password`.
inline void StartAs(qlktest::StartedProgram& program, const std::string& user, const std::string& password) {
    program.Dialogs().AnswerModal([=](TCustomForm& form) {
        auto& login = dynamic_cast<TForm15&>(form);
        Pick(login, user);
        login.Edit2->SetText(password);
        login.SpeedButton1->Click();
    });
    program.Start(false);
}

}  // namespace coretest
