#include <gtest/gtest.h>

#include "platform/text/Md5.h"

TEST(Md5HexUpper, MatchesKnownDigests) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        // Exactly one block, and one byte short of where the length no longer fits the block.
        {std::string(64, 'a'), "014842D480B571495A4A0363793F7367"},
        {std::string(56, 'a'), "3B0C8AC703F828B04C6C197006D17218"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
        // Signatures are taken over the text as a C string.
        {"abc\0def"s, "900150983CD24FB0D6963F7D28E17F72"},
        // GBK bytes of "中文".
        {"\xd6\xd0\xce\xc4", "BCCE109775E8E1972E9F5FCDA3E12895"},
    };
    for (const auto& c : cases) EXPECT_EQ(Md5HexUpper(c.text), c.digest) << c.text.size() << " bytes";
}
