#include "core/Users.h"

#include "platform/net/Deploy.h"
#include "platform/text/PasswordHash.h"
#include "platform/text/SysUtils.h"

namespace qlk::core {

std::string InitialPassword() { return Deploy().Value("login", "initial", "480957"); }
std::string OlderInitialPassword() { return Deploy().Value("login", "older", "907182"); }

DefaultPassword DefaultOf(const std::string& stored) {
    if (stored.empty()) return DefaultPassword::None;
    if (secure::VerifyPassword(InitialPassword(), stored)) return DefaultPassword::Initial;
    if (secure::VerifyPassword(OlderInitialPassword(), stored)) return DefaultPassword::Older;
    return DefaultPassword::None;
}

std::string StoredPassword(const std::string& password) {
    return password.empty() ? std::string() : secure::HashPassword(password);
}

std::string UserFilter(const std::string& name) { return "user='" + StringReplace(name, "'", "''") + "'"; }

bool Granted(const Variant& value) {
    if (value.IsNull()) return false;
    if (value.IsText()) return !value.Text().empty() && value.Text() != "0";
    return value.ToDouble() != 0;
}

}  // namespace qlk::core
