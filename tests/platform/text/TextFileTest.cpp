// The one rule a text file is read by: its encoding told by a byte-order mark, a declared charset
// or its whole text, its bytes decoded piece by piece as they would be whole, a bad byte replaced
// in its place, and a NUL left out with its line kept.
#include "platform/text/TextFile.h"

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "support/Encoded.h"

namespace {

using namespace qlk;
using namespace std::string_literals;
using qlktest::Encoded;

std::string Decoded(std::string_view bytes, std::string_view declared = {}) {
    text::TextDecoder decoder(text::ChooseEncoding(bytes, declared, [bytes](std::size_t markBytes) {
        text::Utf8Check check;
        check.Add(bytes.substr(markBytes));
        return check;
    }));
    std::string out;
    decoder.Decode(bytes, true, out);
    return out;
}

TEST(TextFile, TheEncodingIsToldByTheMarkTheDeclarationOrTheWholeText) {
    const std::string utf8 = "订单号,收件人\r\n1,张三\r\n";
    const std::string gbk = gbk::FromUtf8(utf8);
    const std::string english = "order,name,address\r\n" + std::string(200, 'x') + ",";
    const struct {
        const char* what;
        std::string bytes;
        std::string declared;
        std::string text;
    } cases[] = {
        {"plain ASCII", "abc", "", "abc"},
        {"UTF-8", "\xE4\xB8\xAD", "", "中"},
        {"GBK", "\xD6\xD0", "", "中"},
        {"a UTF-8 lead byte cut at the end", "a\xC3", "", "a?"},
        {"an old six-byte form: GBK", "\xF8\x80\x80\x80\x80", "", gbk::ToUtf8("\xF8\x80\x80\x80\x80")},
        {"a lone continuation byte: the euro sign of GBK", "\x80", "", "€"},
        {"an overlong NUL: GBK", "\xC0\x80", "", gbk::ToUtf8("\xC0\x80")},
        {"mark and ASCII",
         "\xEF\xBB\xBF"
         "abc",
         "", "abc"},
        {"mark and UTF-8", "\xEF\xBB\xBF" + utf8, "", utf8},
        {"mark and GBK at once", "\xEF\xBB\xBF" + gbk, "", utf8},
        {"mark, an English header and GBK", "\xEF\xBB\xBF" + english + gbk, "", english + utf8},
        {"mark, UTF-8 and GBK further on: each byte in its place", "\xEF\xBB\xBF订" + gbk::FromUtf8("单"), "",
         "订\uFFFD\uFFFD"},
        {"mark, UTF-8 and a stray byte later: in its place", "\xEF\xBB\xBF" + english + utf8 + "Caf\xE9,\xE4\xB8\n张",
         "", english + utf8 + "Caf\uFFFD,\uFFFD\uFFFD\n张"},
        {"UTF-8 after 100 ASCII bytes", std::string(100, 'a') + "\xE4\xB8\xAD", "", std::string(100, 'a') + "中"},
        {"UTF-8 under an English header", english + utf8, "", english + utf8},
        {"GBK under an English header", english + gbk, "", english + utf8},
        {"UTF-8 all through but GBK at the end", utf8 + gbk, "", gbk::ToUtf8(utf8 + gbk)},
        {"UTF-8 with an emoji", utf8 + "😀", "", utf8 + "😀"},
        {"UTF-16LE", "\xFF\xFE" + Encoded("订单号\t收件人\r\n", "UTF-16LE"), "", "订单号\t收件人\r\n"},
        {"UTF-16BE", "\xFE\xFF" + Encoded("订单号\t张三😀", "UTF-16BE"), "", "订单号\t张三😀"},
        {"UTF-32LE", std::string("\xFF\xFE\0\0a\0\0\0\x2D\x4E\0\0", 12), "", "a中"},
        {"UTF-32BE", std::string("\0\0\xFE\xFF\0\0\0a", 8), "", "a"},
        {"declared Big5", Encoded("訂單號", "BIG5"), "big5", "訂單號"},
        {"declared ISO-8859-1",
         "\xC0"
         "1",
         "ISO-8859-1", "À1"},
        {"declared GB2312 read as GBK", gbk + "\x80", "gb2312", utf8 + "€"},
        // Vietnamese holds a letter back until it sees whether a tone mark follows.
        {"declared Windows-1258: the last letter and the one before a bad byte", "Vi\xEA\xF2t\x81Nam", "windows-1258",
         "Việt\uFFFDNam"},
        {"declared UTF-8 with a stray byte", "张\xFF三", "utf-8", "张\uFFFD三"},
        {"a mark over the declaration",
         "\xEF\xBB\xBF"
         "\xC3\x80",
         "iso-8859-1", "À"},
        {"an unknown charset: the whole text", utf8, "no-such-charset", utf8},
        {"UTF-16 cannot be declared in ASCII", gbk, "utf-16", utf8},
    };
    for (const auto& c : cases) EXPECT_EQ(Decoded(c.bytes, c.declared), c.text) << c.what;
}

// Whatever pieces the bytes come in, the text is the one of the whole bytes.
TEST(TextFile, PiecesDecodeAsTheWhole) {
    const std::string utf8 = "订单号,备注\r\n1,加急😀\r\n2,显示器27寸\r\n";
    const struct {
        const char* what;
        std::string bytes;
        std::string declared;
    } cases[] = {
        {"UTF-8", utf8, ""},
        {"UTF-8 with a stray byte", "\xEF\xBB\xBF" + utf8 + "\xE4\xB8" + utf8, ""},
        {"GBK with a four-byte character", gbk::FromUtf8(utf8) + "\x81\x30\x81\x30" + gbk::FromUtf8(utf8), ""},
        {"UTF-16LE", "\xFF\xFE" + Encoded("订单号,备注\r\n1,加急😀", "UTF-16LE") + "x", ""},
        {"Big5", "\xAD\x71\xB3\xE6\xB8\xB9,\xAD\x71", "big5"},
        {"Windows-1258", "Vi\xEA\xF2t Nam", "windows-1258"},
    };
    for (const auto& c : cases) {
        const std::string whole = Decoded(c.bytes, c.declared);
        const text::TextEncoding encoding = text::ChooseEncoding(c.bytes, c.declared, [&](std::size_t markBytes) {
            text::Utf8Check check;
            for (const char byte : c.bytes.substr(markBytes)) check.Add(std::string_view(&byte, 1));
            return check;
        });
        for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
            text::TextDecoder decoder(encoding);
            std::string text;
            for (std::size_t at = 0; at < c.bytes.size(); at += size)
                decoder.Decode(std::string_view(c.bytes).substr(at, size), at + size >= c.bytes.size(), text);
            EXPECT_EQ(text, whole) << c.what << ", pieces of " << size;
        }
    }
}

TEST(TextFile, ANulIsLeftOutAndItsLineKept) {
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
        std::size_t line;
    } cases[] = {
        {"none", "a,b\r\nc,d\r\n", "a,b\r\nc,d\r\n", 0},
        {"in a cell of the second line", "a,b\r\n李"s + '\0' + "四,d\r\n", "a,b\r\n李四,d\r\n", 2},
        {"lines of LF, CR LF and CR alone", "a\nb\r\nc\rd\0\0e\n\0"s, "a\nb\r\nc\rde\n", 4},
        {"UTF-16", "\xFF\xFE" + Encoded("a\n", "UTF-16LE") + std::string("\0\0b\0", 4), "a\nb", 2},
    };
    for (const auto& c : cases) {
        std::size_t line = 99;
        EXPECT_EQ(text::TextFileToUtf8(c.bytes, &line), c.text) << c.what;
        EXPECT_EQ(line, c.line) << c.what;
    }
}

}  // namespace
