#pragma once
// Reading the platforms' JSON replies: one reader configuration, and the search for a member at
// any depth.
#include <json/json.h>

#include <optional>
#include <string>

namespace qlk::download {

// The reply parsed, or nothing when it is no JSON. Members are kept in byte order of their names,
// the order the mappings visit them in.
std::optional<Json::Value> ParseJson(const std::string& text);

// The first member named `key` met in a depth-first walk of `value` (members in name order).
const Json::Value* FindMember(const Json::Value& value, const std::string& key);

}  // namespace qlk::download
