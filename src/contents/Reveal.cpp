#include "contents/Reveal.h"

#include <json/json.h>

#include <memory>

#include "core/MakerServer.h"

namespace qlk::contents {

std::string RevealArgument(const std::string& oaid, const std::string& tid) {
    using qlk::core::JsonString;
    return qlk::core::ArgumentValue("[{\"oaid\":" + JsonString(oaid) + ",\"tid\":" + JsonString(tid) +
                                    ",\"scene\":\"1002\"}]");
}

std::optional<std::string> RevealedValue(const std::string& reply, const std::string& key) {
    const std::string marker = "\"" + key + "\":";
    const size_t at = reply.find(marker);
    if (at == std::string::npos) return std::nullopt;
    // Blanks may stand before the value; its text runs to the first quote no backslash escapes.
    size_t open = reply.find_first_not_of(" \t\r\n", at + marker.size());
    if (open == std::string::npos || reply[open] != '"') return std::nullopt;
    size_t close = open + 1;
    while (close < reply.size() && reply[close] != '"') close += reply[close] == '\\' ? 2 : 1;
    if (close >= reply.size()) return std::nullopt;
    const std::string quoted = reply.substr(open, close + 1 - open);
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(quoted.data(), quoted.data() + quoted.size(), &value, &errors) || !value.isString())
        return std::nullopt;
    return value.asString();
}

}  // namespace qlk::contents
