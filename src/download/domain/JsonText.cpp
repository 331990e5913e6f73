#include "download/domain/JsonText.h"

#include <memory>

namespace qlk::download {

std::optional<Json::Value> ParseJson(const std::string& text) {
    // A reader keeps its parse state in itself: each thread gets its own.
    thread_local const std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder builder;
        builder["allowComments"] = true;
        builder["collectComments"] = false;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return std::nullopt;
    return root;
}

const Json::Value* FindMember(const Json::Value& value, const std::string& key) {
    if (value.isObject()) {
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
