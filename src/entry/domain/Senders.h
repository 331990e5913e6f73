#pragma once
// Saved senders of manual orders (table sendn): a phone names one sender, names may repeat.
// The writers run inside the caller's transaction.
#include <cstdint>
#include <exception>
#include <string>

class TADOConnection;

namespace qlk::entry {

// Adds a sender. The first sender of a shop without contact person also gives the shop its phone:
// a number starting with "1" as 手机, any other as 固话. `shopAccount` names the current shop row;
// empty when there is none. Returns whether the shop took the phone.
bool AddSender(TADOConnection& orders, const std::string& name, const std::string& phone,
               const std::string& shopAccount);
// The sender of a saved order: the one saved with this phone takes the name, or a new one is added
// (as AddSender). Returns whether it was renamed.
bool SaveSender(TADOConnection& orders, const std::string& name, const std::string& phone,
                const std::string& shopAccount);
void RenameSender(TADOConnection& orders, std::int64_t id, const std::string& name);
void DeleteSender(TADOConnection& orders, std::int64_t id);

// Whether a write failed because the phone is saved already (the table's unique index).
bool IsSavedPhoneConflict(const std::exception& error);

}  // namespace qlk::entry
