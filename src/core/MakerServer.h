#pragma once
// The request form of the maker's server: a form body of unencoded pairs sent as GBK over
// HTTP/1.0, the reply read back as program text.
#include <string>
#include <string_view>

class TIdHTTP;

namespace qlk::core {

// Free text inside a body: the characters the server would decode become full-width.
std::string FreeTextValue(std::string_view text);
// Ciphertexts keep their characters except "+", which the server would read as a blank.
std::string CipherValue(std::string_view text);

// The client a request of this thread goes through: `shared` on the UI thread, otherwise a
// copy of it that belongs to the calling thread, so a worker never shares one with the UI.
TIdHTTP& ClientForThisThread(TIdHTTP& shared);

// POSTs the bytes as HTTP/1.0 on a fresh connection, as the maker's server and the router
// expect; the reply's bytes. Raises on a network failure or an error status.
std::string PostAsHttp10(TIdHTTP& client, const std::string& url, const std::string& bodyBytes);
// `body` is program text and goes out as GBK; the reply comes back as program text, trimmed.
std::string MakerServerPost(TIdHTTP& client, const std::string& url, const std::string& body);

// A reply of the maker's server as program text: GBK unless it already is UTF-8.
std::string ReplyText(const std::string& bytes);

}  // namespace qlk::core
