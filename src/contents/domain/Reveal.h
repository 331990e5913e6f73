#pragma once
// Reveal of a masked recipient. The maker's oaiddecrypt.jsp gives the unmasked recipient of a
// Taobao order, asked for by the order's opaque receiver id and read from the reply by its keys;
// the maker's receiver-decryption service gives one plain text of a Pinduoduo order's stored
// ciphertexts.
#include <optional>
#include <string>

#include "orders/domain/OrderStore.h"

class TADOConnection;

namespace qlk::contents {

// The current shop's kind decides the way, not the order's own channel: a Taobao shop's order
// with a receiver id goes to the maker's proxy, a Pinduoduo shop's order to the decryption
// service; nothing without an order. A recipient the seller edited (收件人已改) is the one the
// order shows: the platform's original is not asked for.
enum class RevealRoute { None, Taobao, Pinduoduo };
RevealRoute ChooseRevealRoute(const std::string& tid, const std::string& oaid, const std::string& shopType,
                              bool recipientEdited = false);

// What the decryption service decrypts for one command.
enum class Cipher { Name, Phone, Address };

// The order's stored ciphertext of `kind` in recent (the address from addr, else addrs); empty
// when it has none.
std::string StoredCipher(TADOConnection& orders, Cipher kind, const std::string& tid);

// The decryption service's request for one ciphertext of an order of the shop with `shopSess`.
struct RevealRequest {
    std::string url, body;
};
RevealRequest PinduoduoRevealRequest(const std::string& serviceHost, Cipher kind, const std::string& shopSess,
                                     const std::string& tid, const std::string& cipher);

// What the order grid's row shows of a Taobao reply: the name, the address after the order's
// region and town, phone and mobile. None when the reply carries no name: the reveal was declined.
std::optional<qlk::orders::FieldValues> TaobaoGridValues(const std::string& reply, const std::string& region,
                                                         const std::string& town);
// What the row shows of one plain text of the decryption service; an address follows the region.
qlk::orders::FieldValues PinduoduoGridValues(Cipher kind, const std::string& plain, const std::string& region);

// The "argu" of oaiddecrypt.jsp for one order, ready for the form body.
std::string RevealArgument(const std::string& oaid, const std::string& tid);

// The text value of `key` ("name", "mobile", "phone", "address_detail", "decrypted_data") in a
// reply, its escapes read; none when the reply lacks the key or gives it no text.
std::optional<std::string> RevealedValue(const std::string& reply, const std::string& key);

}  // namespace qlk::contents
