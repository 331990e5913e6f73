#pragma once
// Reading the platforms' JSON replies: the program's one parse, and the search for a member at
// any depth.
#include <json/json.h>

#include <optional>
#include <string>

#include "core/domain/JsonParse.h"

namespace qlk::download {

// Members of a parsed reply are kept in byte order of their names, the order the mappings visit
// them in.
using qlk::core::ParseJson;

// The first member named `key` met in a depth-first walk of `value` (members in name order).
const Json::Value* FindMember(const Json::Value& value, const std::string& key);

}  // namespace qlk::download
