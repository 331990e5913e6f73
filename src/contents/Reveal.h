#pragma once
// The maker's oaiddecrypt.jsp: the unmasked recipient of a Taobao order, asked for by the order's
// opaque receiver id and read from the reply by its keys.
#include <optional>
#include <string>

namespace qlk::contents {

// The "argu" of oaiddecrypt.jsp for one order, ready for the form body.
std::string RevealArgument(const std::string& oaid, const std::string& tid);

// The text value of `key` ("name", "mobile", "phone", "address_detail", "decrypted_data") in a
// reply, its escapes read; none when the reply lacks the key or gives it no text.
std::optional<std::string> RevealedValue(const std::string& reply, const std::string& key);

}  // namespace qlk::contents
