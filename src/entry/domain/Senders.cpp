/*
 * Saves, renames and deletes rows of the sendn table, and fills a shop's phone from its first
 * sender. SaveSender looks the phone up and hands over to RenameSender when a row has it, or to
 * AddSender when none has. The functions open no transaction and catch no error, so a failed write
 * reaches the caller, who can ask IsSavedPhoneConflict whether the phone was the cause.
 */
#include "entry/domain/Senders.h"

#include "platform/data/ADO.h"
#include "platform/text/SysUtils.h"

namespace qlk::entry {

namespace {

// True when the select gives no row and also when the first column of its first row is empty text.
bool ScalarIsEmpty(TADOConnection& orders, const SqlFragment& select) {
    TADOQuery query;
    query.SetConnection(&orders);
    query.SetSQL(select);
    query.Open();
    return query.IsEmpty() || query.Fields()->Fields(0)->AsString().empty();
}

}  // namespace

bool AddSender(TADOConnection& orders, const std::string& name, const std::string& phone,
               const std::string& shopAccount) {
    // Must be worked out before the insert below, since afterwards sendn is no longer empty and no
    // sender would count as the first.
    const bool shopTakesPhone =
        !shopAccount.empty() && ScalarIsEmpty(orders, "select id from sendn limit 1") &&
        ScalarIsEmpty(orders, SqlFragment("select 经办人 from tuser where 用户名=?", {Variant(shopAccount)}));
    if (shopTakesPhone)
        orders.Execute(SqlFragment(phone.starts_with("1") ? "update tuser set 手机=? where 用户名=?"
                                                          : "update tuser set 固话=? where 用户名=?",
                                   {Variant(phone), Variant(shopAccount)}));
    orders.Execute("insert into sendn (sendname, sendphone) values (?, ?)", {Variant(name), Variant(phone)});
    return shopTakesPhone;
}

bool SaveSender(TADOConnection& orders, const std::string& name, const std::string& phone,
                const std::string& shopAccount) {
    TADOQuery saved;
    saved.SetConnection(&orders);
    // The lowest id wins should several rows match.
    saved.SetSQL(SqlFragment("select id from sendn where sendphone=? order by id limit 1", {Variant(phone)}));
    saved.Open();
    if (saved.IsEmpty()) {
        AddSender(orders, name, phone, shopAccount);
        return false;
    }
    RenameSender(orders, saved.Fields()->Fields(0)->AsLargeInt(), name);
    return true;
}

void RenameSender(TADOConnection& orders, std::int64_t id, const std::string& name) {
    orders.Execute("update sendn set sendname=? where id=?", {Variant(name), Variant(id)});
}

void DeleteSender(TADOConnection& orders, std::int64_t id) {
    orders.Execute("delete from sendn where id=?", {Variant(id)});
}

bool IsSavedPhoneConflict(const std::exception& error) {
    const std::string text = error.what();
    // Matches SQLite's message text; the column name keeps violations of other unique indexes out.
    return text.find("UNIQUE constraint failed") != std::string::npos && text.find("sendphone") != std::string::npos;
}

}  // namespace qlk::entry
