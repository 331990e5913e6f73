#pragma once
// Stored passwords: a salted PBKDF2-SHA256 hash in one text, checked in constant time, and
// numbers drawn from the system's cryptographic random source.
#include <string>
#include <string_view>

namespace qlk::secure {

// "pbkdf2-sha256$<iterations>$<salt, hex>$<hash, hex>" with a fresh random salt, made with
// PasswordHashRounds() iterations.
std::string HashPassword(std::string_view password);
// The iterations new hashes are made with: 100,000 unless lowered. Only test programs lower it,
// so that the logins of thousands of tests do not spend most of their time hashing; a stored
// hash keeps its own count, so a check never depends on this setting.
int PasswordHashRounds();
void SetPasswordHashRounds(int rounds);
// Whether `stored` is in the form of HashPassword (not a password kept by an older program).
bool IsPasswordHash(std::string_view stored);
// True when `password` is the one `stored` was made from. A hash asking for rounds, a salt or a
// length outside sane bounds matches nothing. A stored text that is no hash is a password an
// older program kept as it was; it is compared as it stands, in constant time too.
bool VerifyPassword(std::string_view password, std::string_view stored);

// A number from 0 to bound - 1, every value equally likely. Raises when the source fails.
unsigned SecureRandomBelow(unsigned bound);

}  // namespace qlk::secure
