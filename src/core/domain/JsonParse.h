#pragma once
// JSON from outside (replies, stored texts, files), read by one configuration: nesting is bounded
// so that a hostile text cannot run the parser or the readers that walk the result out of stack,
// and no text raises.
#include <json/json.h>

#include <optional>
#include <string_view>

namespace qlk::core {

// Arrays and objects inside each other: deeper than any reply the program reads.
inline constexpr int kJsonDepthLimit = 64;

enum class JsonExtra {
    Ignored,  // what follows the first value is not read
    Refused,  // the text is one value and nothing else
};

// The text's value; nothing when it is no JSON, holds a value inside more than kJsonDepthLimit
// arrays and objects or cannot be held. The reason goes to the log.
std::optional<Json::Value> ParseJson(std::string_view text, JsonExtra extra = JsonExtra::Ignored);

}  // namespace qlk::core
