#include "core/domain/JsonParse.h"

#include <memory>
#include <new>

#include "platform/os/Log.h"

namespace qlk::core {

namespace {

std::unique_ptr<Json::CharReader> NewReader(JsonExtra extra) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // The parser counts the value it reads with the arrays and objects around it.
    builder["stackLimit"] = kJsonDepthLimit + 1;
    builder["failIfExtra"] = extra == JsonExtra::Refused;
    return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

}  // namespace

std::optional<Json::Value> ParseJson(std::string_view text, JsonExtra extra) {
    // A reader keeps its parse state in itself and costs about as much to make as a short reply
    // takes to read: each thread keeps one of each kind.
    thread_local const std::unique_ptr<Json::CharReader> ignoring = NewReader(JsonExtra::Ignored);
    thread_local const std::unique_ptr<Json::CharReader> refusing = NewReader(JsonExtra::Refused);
    Json::CharReader& reader = extra == JsonExtra::Refused ? *refusing : *ignoring;
    Json::Value root;
    std::string errors;
    try {
        if (reader.parse(text.data(), text.data() + text.size(), &root, &errors)) return root;
    } catch (const Json::Exception& e) {
        qlk::os::LogSwallowed("a JSON text could not be read", e);
    } catch (const std::bad_alloc& e) {
        qlk::os::LogSwallowed("a JSON text could not be held", e);
    }
    return std::nullopt;
}

}  // namespace qlk::core
