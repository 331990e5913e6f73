#pragma once
// The program's own users (table userid): default passwords, the filter that picks one user,
// and how a right column's value reads.
#include <string>

#include "platform/data/Variant.h"

namespace qlk::core {

// The password the program gives the first user it creates, and an older default that is only
// recognised for a hint. Both are deployment settings ([login] of deploy.ini).
std::string InitialPassword();
std::string OlderInitialPassword();

enum class DefaultPassword { None, Initial, Older };
// Which default `stored` (a hash, or an older program's plain password) was made from.
DefaultPassword DefaultOf(const std::string& stored);
// What `pass` holds for `password`: empty stays empty (no password), anything else a hash.
std::string StoredPassword(const std::string& password);

// The dataset filter that shows exactly the user `name`, whatever quotes it holds.
std::string UserFilter(const std::string& name);

// Only a true value grants: 0 and an empty (null) column refuse.
bool Granted(const Variant& value);

inline constexpr const char* kRefused = "无此权限，请用主账号登录！";

}  // namespace qlk::core
