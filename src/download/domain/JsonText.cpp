/*
 * Searches a parsed reply depth-first for a member by name and returns a pointer into that reply,
 * or nullptr.
 */
#include "download/domain/JsonText.h"

namespace qlk::download {

const Json::Value* FindMember(const Json::Value& value, const std::string& key) {
    if (value.isObject()) {
        // An object's own member wins over one nested in an earlier sibling.
        if (const Json::Value* found = value.find(key.data(), key.data() + key.size())) return found;
        for (const std::string& name : value.getMemberNames())
            if (const Json::Value* found = FindMember(value[name], key)) return found;
    } else if (value.isArray()) {
        for (const Json::Value& item : value)
            if (const Json::Value* found = FindMember(item, key)) return found;
    }
    return nullptr;
}

}  // namespace qlk::download
