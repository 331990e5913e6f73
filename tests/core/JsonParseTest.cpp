// The one JSON parse of texts from outside: nesting past its bound, broken texts and texts with
// more after their value give nothing instead of raising.
#include <gtest/gtest.h>

#include "core/domain/JsonParse.h"

namespace {

using qlk::core::JsonExtra;
using qlk::core::kJsonDepthLimit;
using qlk::core::ParseJson;

std::string Nested(int depth, const std::string& inner = "1") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += i % 2 ? "[" : R"({"a":)";
    text += inner;
    for (int i = depth - 1; i >= 0; --i) text += i % 2 ? "]" : "}";
    return text;
}

TEST(JsonParse, NestingPastTheBoundAndBrokenTextsGiveNothing) {
    const struct {
        const char* what;
        std::string text;
        JsonExtra extra;
        bool read;
    } cases[] = {
        {"as deep as the bound", Nested(kJsonDepthLimit), JsonExtra::Ignored, true},
        {"an empty array as deep as the bound", Nested(kJsonDepthLimit, "[]"), JsonExtra::Ignored, true},
        {"past the bound", Nested(kJsonDepthLimit + 1), JsonExtra::Ignored, false},
        {"a thousand deep", Nested(1000), JsonExtra::Ignored, false},
        {"a thousand opened, never closed", std::string(1000, '['), JsonExtra::Ignored, false},
        {"cut off", R"({"a":[1,)", JsonExtra::Ignored, false},
        {"more after the value", R"({"a":1} x)", JsonExtra::Ignored, true},
        {"more after the value, refused", R"({"a":1} x)", JsonExtra::Refused, false},
        {"one value, refusing more", R"({"a":1})", JsonExtra::Refused, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseJson(c.text, c.extra).has_value(), c.read) << c.what;
        // The parser is reused on its thread: a refused text leaves it whole for the next.
        EXPECT_EQ(ParseJson(R"({"b":[2]})", c.extra).value()["b"][0].asInt(), 2) << c.what;
    }
}

}  // namespace
