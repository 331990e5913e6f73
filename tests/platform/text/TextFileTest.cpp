// The one rule a text file is read by: its encoding told by a byte-order mark, a declared charset
// or what its whole text shows, its bytes decoded piece by piece as they would be whole, a bad
// byte replaced in its place, and the line of the first byte left out or replaced kept.
#include "platform/text/TextFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/text/Gbk.h"
#include "support/Encoded.h"

namespace {

using namespace qlk;
using namespace std::string_literals;
using qlktest::Encoded;

text::Utf8Evidence EvidenceOf(std::string_view bytes) {
    text::Utf8Evidence evidence;
    evidence.Add(bytes);
    return evidence;
}

text::TextEncoding EncodingOf(std::string_view bytes, std::string_view declared = {}) {
    return text::ChooseEncoding(bytes, declared, [bytes](std::size_t markBytes) {
        return EvidenceOf(bytes.substr(std::min(markBytes, bytes.size())));
    });
}

std::string Decoded(std::string_view bytes, std::string_view declared = {}) {
    text::TextDecoder decoder(EncodingOf(bytes, declared));
    std::string out;
    decoder.Decode(bytes, true, out);
    return out;
}

// GBK as its text shows it.
text::TextEncoding GbkShown() {
    text::TextEncoding gbk;
    gbk.shown = text::DoubleByteReadings::Encoding::Gbk;
    return gbk;
}

// GBK as a text file is read: a bad byte is U+FFFD (`gbk` holds no "?" of its own).
std::string GbkRead(std::string_view gbk) { return StringReplace(gbk::ToUtf8(gbk), "?", "\uFFFD"); }

TEST(TextFile, TheEncodingIsToldByTheMarkTheDeclarationOrWhatTheTextShows) {
    const std::string utf8 = "订单号,收件人\r\n1,张三\r\n";
    const std::string gbk = gbk::FromUtf8(utf8);
    const std::string english = "order,name,address\r\n" + std::string(200, 'x') + ",";
    // Twenty orders of ten characters each past ASCII.
    std::string orders = "订单号,收件人,地址\r\n";
    for (int i = 0; i < 20; ++i) orders += std::to_string(i) + ",张三丰,杭州市西湖区文三路\r\n";
    const struct {
        const char* what;
        std::string bytes;
        std::string declared;
        std::string text;
    } cases[] = {
        {"plain ASCII", "abc", "", "abc"},
        {"UTF-8", "\xE4\xB8\xAD", "", "中"},
        {"GBK", "\xD6\xD0", "", "中"},
        {"a UTF-8 lead byte cut at the end and nothing else shows UTF-8: GBK", "a\xC3", "", "a\uFFFD"},
        {"UTF-8 cut inside its last character", orders + "中文\xE6\x96", "", orders + "中文\uFFFD\uFFFD"},
        {"an old six-byte form: GBK", "\xF8\x80\x80\x80\x80", "", GbkRead("\xF8\x80\x80\x80\x80")},
        {"a lone continuation byte: the euro sign of GBK", "\x80", "", "€"},
        {"an overlong NUL: GBK", "\xC0\x80", "", GbkRead("\xC0\x80")},
        {"mark and ASCII",
         "\xEF\xBB\xBF"
         "abc",
         "", "abc"},
        {"mark and UTF-8", "\xEF\xBB\xBF" + utf8, "", utf8},
        {"mark and GBK at once", "\xEF\xBB\xBF" + gbk, "", utf8},
        {"mark, an English header and GBK", "\xEF\xBB\xBF" + english + gbk, "", english + utf8},
        // 谢 is a valid UTF-8 pair in GBK: the first character past ASCII decides nothing.
        {"mark and GBK whose first character is valid UTF-8", "\xEF\xBB\xBF" + gbk::FromUtf8("谢" + orders), "",
         "谢" + orders},
        {"UTF-8 and a stray Latin-1 byte later: in its place", orders + "Caf\xE9,1\r\n", "",
         orders + "Caf\uFFFD,1\r\n"},
        {"mark, UTF-8 and a stray byte later", "\xEF\xBB\xBF" + orders + "Caf\xE9", "", orders + "Caf\uFFFD"},
        {"UTF-8 after 100 ASCII bytes", std::string(100, 'a') + "\xE4\xB8\xAD", "", std::string(100, 'a') + "中"},
        {"UTF-8 under an English header", english + utf8, "", english + utf8},
        {"GBK under an English header", english + gbk, "", english + utf8},
        // A line of UTF-8 words (three characters at least) in it is read as UTF-8.
        {"as much GBK as UTF-8: GBK", utf8 + gbk, "", "订单号,收件人\r\n" + GbkRead("1,张三\r\n") + utf8},
        {"UTF-8 with an emoji", utf8 + "😀", "", utf8 + "😀"},
        {"UTF-16LE", "\xFF\xFE" + Encoded("订单号\t收件人\r\n", "UTF-16LE"), "", "订单号\t收件人\r\n"},
        {"UTF-16BE", "\xFE\xFF" + Encoded("订单号\t张三😀", "UTF-16BE"), "", "订单号\t张三😀"},
        {"UTF-16LE without a mark", Encoded(orders, "UTF-16LE"), "", orders},
        {"UTF-16BE without a mark", Encoded(orders, "UTF-16BE"), "", orders},
        {"UTF-32LE", std::string("\xFF\xFE\0\0a\0\0\0\x2D\x4E\0\0", 12), "", "a中"},
        {"UTF-32BE", std::string("\0\0\xFE\xFF\0\0\0a", 8), "", "a"},
        {"declared Big5, read with Hong Kong's characters", Encoded("訂單號啱啱到咗", "BIG5-HKSCS"), "big5",
         "訂單號啱啱到咗"},
        {"declared Shift_JIS, read as Windows writes it", Encoded("①㈱テスト", "CP932"), "Shift_JIS", "①㈱テスト"},
        {"declared ks_c_5601-1987, read as CP949", Encoded("똠방각하", "CP949"), "ks_c_5601-1987", "똠방각하"},
        {"declared ISO-8859-1, read as windows-1252", "\x93\xC0\x94 \x80", " iso-8859-1 ", "“À” €"},
        {"declared us-ascii, read as windows-1252", "\x93q\x94", "US-ASCII", "“q”"},
        {"declared GB2312 read as GBK", gbk + "\x80", "gb2312", utf8 + "€"},
        {"declared EUC-JP: its minus as browsers read it",
         "\xA1\xDD"
         "5\xA1\xDD\xA4\xA2",
         "euc-jp", "−5−あ"},
        // Vietnamese holds a letter back until it sees whether a tone mark follows.
        {"declared Windows-1258: the last letter and the one before a bad byte", "Vi\xEA\xF2t\x81Nam", "windows-1258",
         "Việt\uFFFDNam"},
        {"declared UTF-8 with a stray byte", "张\xFF三", "utf-8", "张\uFFFD三"},
        {"a mark over the declaration",
         "\xEF\xBB\xBF"
         "\xC3\x80",
         "iso-8859-1", "À"},
        {"an unknown charset: the bytes", utf8, "no-such-charset", utf8},
        {"x-euc-tw is no label: the bytes", gbk, "x-euc-tw", utf8},
        {"UTF-7 is no label: its markup stays text", "+ADw-td+AD4-", "utf-7", "+ADw-td+AD4-"},
        {"UTF-16 declared where ASCII reads it: the bytes", gbk, "utf-16", utf8},
        {"\"unicode\" declared in UTF-16 without a mark", Encoded("<td>订单</td>", "UTF-16LE"), "unicode",
         "<td>订单</td>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Decoded(c.bytes, c.declared), c.text) << c.what;
}

TEST(TextFile, LabelsAreTakenAsBrowsersTakeThem) {
    const struct {
        const char* label;
        std::optional<std::string> encoding;  // iconv's name, or "UTF-8" / "GBK" for their own forms
    } cases[] = {
        {"UTF-8", "UTF-8"},
        {"utf8", "UTF-8"},
        {"gb2312", "GBK"},
        {"GBK", "GBK"},
        {"x-gbk", "GBK"},
        {"gb18030", "GBK"},
        {"big5", "BIG5-HKSCS"},
        {"Big5-HKSCS", "BIG5-HKSCS"},
        {"shift_jis", "WINDOWS-31J"},
        {"sjis", "WINDOWS-31J"},
        {"euc-kr", "CP949"},
        {"ks_c_5601-1987", "CP949"},
        {"latin1", "WINDOWS-1252"},
        {"iso-8859-1", "WINDOWS-1252"},
        {"us-ascii", "WINDOWS-1252"},
        {"euc-jp", "EUC-JP-MS"},
        {"koi8-r", "KOI8-R"},
        {"unicode", "UTF-16LE"},
        {"utf-16", "UTF-16LE"},
        {"utf-16be", "UTF-16BE"},
        {"\t windows-1251 \n", "WINDOWS-1251"},
        {"utf-7", std::nullopt},
        {"x-euc-tw", std::nullopt},
        {"hz-gb-2312", std::nullopt},
        {"iso-2022-kr", std::nullopt},
        {"", std::nullopt},
        {"utf-8;", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<text::TextEncoding> encoding = text::DeclaredEncoding(c.label);
        ASSERT_EQ(encoding.has_value(), c.encoding.has_value()) << c.label;
        if (!encoding) continue;
        const std::string name = encoding->form == text::TextEncoding::Form::Utf8  ? "UTF-8"
                                 : encoding->form == text::TextEncoding::Form::Gbk ? "GBK"
                                                                                   : encoding->name;
        EXPECT_EQ(name, *c.encoding) << c.label;
        // Every encoding of the table is one the system converts.
        EXPECT_NO_THROW(text::TextDecoder{*encoding}) << c.label;
    }
}

// Order files as many writers write them: their own columns (a name only, or a full address and
// remarks), separators, quotes and line ends.
class OrderFileWriter {
public:
    explicit OrderFileWriter(std::mt19937& random) : random_(random) {
        static const char* const kFields[] = {"number", "name", "phone", "address", "goods", "count", "remark"};
        // Every writer's rows hold a name.
        for (const char* field : kFields)
            if (std::string_view(field) == "name" || random_() % 3 != 0) fields_.push_back(field);
        separator_ = random_() % 3 == 0 ? "\t" : ",";
        quoted_ = random_() % 3 == 0;
        lineEnd_ = random_() % 3 == 0 ? "\n" : "\r\n";
    }
    std::string Header() {
        std::string line;
        for (const std::string& field : fields_) line += Cell(line.empty(), HeaderOf(field));
        return line + lineEnd_;
    }
    std::string Row() {
        std::string line;
        for (const std::string& field : fields_) line += Cell(line.empty(), ValueOf(field));
        return line + lineEnd_;
    }

private:
    std::string Pick(const std::vector<std::string>& words) { return words[random_() % words.size()]; }
    std::string Cell(bool first, const std::string& text) const {
        return (first ? "" : separator_) + (quoted_ ? "\"" + text + "\"" : text);
    }
    std::string HeaderOf(const std::string& field) {
        if (field == "number") return Pick({"订单号", "系统单号", "平台单号"});
        if (field == "name") return Pick({"收件人", "收货人", "买家姓名"});
        if (field == "phone") return Pick({"电话", "手机", "联系电话"});
        if (field == "address") return Pick({"地址", "收货地址", "详细地址"});
        if (field == "goods") return Pick({"品名", "商品名称", "宝贝标题"});
        if (field == "count") return Pick({"数量", "件数"});
        return Pick({"买家留言", "卖家备注", "备注"});
    }
    std::string ValueOf(const std::string& field) {
        if (field == "number") return std::to_string(100000 + random_() % 900000);
        if (field == "name")
            return Pick({"谢", "张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "欧阳"}) +
                   Pick({"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军", "霞"});
        if (field == "phone") return "1" + std::to_string(3000000000 + random_() % 999999999);
        if (field == "address")
            return Pick({"浙江省杭州市西湖区文三路100号", "广东省深圳市南山区科技园路1号", "北京市朝阳区建国路88号",
                         "上海市浦东新区世纪大道1号", "四川省成都市武侯区人民南路四段",
                         "湖北省武汉市洪山区珞喻路1037号华中科技大学", "福建省厦门市思明区鹭江道8号"});
        if (field == "goods") return Pick({"保温杯", "连衣裙", "T恤 白 XL", "雨伞", "蓝牙耳机", "手机壳"});
        if (field == "count") return std::to_string(1 + random_() % 5);
        return Pick({"", "", "加急", "请放门卫处，谢谢", "送货前电话联系", "不要发圆通"});
    }

    std::mt19937& random_;
    std::vector<std::string> fields_;
    std::string separator_, lineEnd_;
    bool quoted_ = false;
};

bool ReadAsUtf8(const std::string& bytes) {
    const text::TextEncoding whole = EncodingOf(bytes);
    // The same bytes in pieces, read no further than the verdict can change.
    const bool marked = bytes.starts_with("\xEF\xBB\xBF");
    text::Utf8Evidence evidence;
    for (std::size_t at = marked ? 3 : 0; at < bytes.size() && evidence.Open(bytes.size() - at); at += 64)
        evidence.Add(std::string_view(bytes).substr(at, 64));
    EXPECT_EQ(evidence.Utf8(marked), whole.form == text::TextEncoding::Form::Utf8) << bytes;
    return whole.form == text::TextEncoding::Form::Utf8;
}

// GBK and UTF-8 order files of many writers, with the faults real files have: none is read in the
// other encoding, and the reading that stops once the rest could no longer change the verdict gives
// the verdict of the whole.
TEST(TextFile, OrderFilesOfManyWritersAreReadInTheirEncoding) {
    std::mt19937 random(97);
    int gbkMisses = 0, utf8Misses = 0, utf16Misses = 0, files = 0;
    for (int i = 0; i < 400; ++i) {
        OrderFileWriter writer(random);
        std::string text = writer.Header();
        for (int rows = 1 + static_cast<int>(random() % 30); rows > 0; --rows) text += writer.Row();
        const std::string gbk = gbk::FromUtf8(text);
        // UTF-16 without a mark, in either byte order; no GBK file is taken for it.
        utf16Misses += (Decoded(Encoded(text, "UTF-16LE")) != text) + (Decoded(Encoded(text, "UTF-16BE")) != text) +
                       (EncodingOf(gbk).form == text::TextEncoding::Form::Converted);
        // GBK, with and without the mark an editor may put before it.
        gbkMisses += ReadAsUtf8(gbk) + ReadAsUtf8("\xEF\xBB\xBF" + gbk);
        // UTF-8: whole, marked, with one stray Latin-1 byte, cut inside its last character.
        std::string stray = text;
        stray.insert(stray.size() - 2, "Caf\xE9");
        const std::string cut = text + "加急" + std::string("\xE4\xB8\xAD", 1 + random() % 2);
        utf8Misses += !ReadAsUtf8(text) + !ReadAsUtf8("\xEF\xBB\xBF" + text) + !ReadAsUtf8(stray) + !ReadAsUtf8(cut);
        files += 6;
    }
    EXPECT_EQ(gbkMisses, 0) << "GBK files read as UTF-8, of " << files;
    EXPECT_EQ(utf8Misses, 0) << "UTF-8 files read as GBK, of " << files;
    EXPECT_EQ(utf16Misses, 0) << "UTF-16 files without a mark misread, or GBK files taken for them";
}

// The characters of a UTF-8 text from U+3000 on: those of Chinese text.
std::size_t ChineseCharacters(std::string_view utf8) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) count += static_cast<unsigned char>(utf8[i]) >= 0xE3;
    return count;
}

// A text as its whole bytes decode: its text and what the decoding found (the lines of words in
// the other encoding, of bytes replaced); and whether the bytes in pieces of one and of a few
// bytes gave the same.
struct DecodedText {
    std::string text;
    text::DecodingFindings found;
    bool piecesAgree = true;
};
DecodedText DecodedWithFindings(const std::string& bytes) {
    text::TextDecoder whole(EncodingOf(bytes));
    DecodedText decoded;
    whole.Decode(bytes, true, decoded.text);
    decoded.found = whole.Findings();
    for (const std::size_t size : {std::size_t{1}, std::size_t{7}}) {
        text::TextDecoder pieces(EncodingOf(bytes));
        std::string text;
        for (std::size_t at = 0; at < bytes.size(); at += size)
            pieces.Decode(std::string_view(bytes).substr(at, size), at + size >= bytes.size(), text);
        decoded.piecesAgree = decoded.piecesAgree && text == decoded.text && pieces.Findings() == decoded.found;
    }
    return decoded;
}

// Orders pasted from a file of the other encoding: a UTF-8 file with up to a tenth of its lines in
// GBK stays UTF-8, with or without a mark, and its pasted lines are read as GBK and counted; a
// GBK file with as many UTF-8 lines stays GBK, and its pasted lines of three Chinese characters or
// more are read as UTF-8, named and counted (a line of a two-character name alone cannot be told).
TEST(TextFile, LinesPastedInTheOtherEncodingLeaveTheFileInItsOwn) {
    std::mt19937 random(106);
    int gbkMisses = 0, utf8Misses = 0, countMisses = 0, utf8CountMisses = 0, files = 0;
    for (const int percent : {1, 3, 5, 10}) {
        for (int i = 0; i < 40; ++i) {
            OrderFileWriter writer(random);
            std::string utf8 = writer.Header(), gbk = gbk::FromUtf8(writer.Header());
            std::string gbkRead = gbk::ToUtf8(gbk), utf8Read = utf8;
            std::size_t pasted = 0, firstPasted = 0, pastedUtf8 = 0, firstPastedUtf8 = 0;
            // The lines named, the first ten of them.
            std::vector<std::size_t> named, namedUtf8;
            auto name = [](std::vector<std::size_t>& lines, std::size_t line) {
                if (lines.size() < text::TextDecoder::kNamedBadLines) lines.push_back(line);
            };
            const int rows = 20 + static_cast<int>(random() % 300);
            for (int row = 0; row < rows; ++row) {
                const std::string line = writer.Row();
                const bool other = static_cast<int>(random() % 100) < percent;
                // A GBK line all of whose bytes are also UTF-8 (a name such as 谢) cannot show.
                const bool shows = other && !gbk::IsValidUtf8(gbk::FromUtf8(line));
                if (shows && firstPasted == 0) firstPasted = static_cast<std::size_t>(row) + 2;
                if (shows) name(named, static_cast<std::size_t>(row) + 2);
                pasted += shows;
                utf8Read += other && !shows ? gbk::FromUtf8(line) : line;
                const bool told = other && ChineseCharacters(line) >= 3;
                if (told && firstPastedUtf8 == 0) firstPastedUtf8 = static_cast<std::size_t>(row) + 2;
                if (told) name(namedUtf8, static_cast<std::size_t>(row) + 2);
                pastedUtf8 += told;
                gbkRead += other && !told ? GbkRead(line) : line;
                utf8 += other ? gbk::FromUtf8(line) : line;
                gbk += other ? line : gbk::FromUtf8(line);
            }
            for (const std::string& mark : {""s, "\xEF\xBB\xBF"s}) {
                utf8Misses += !ReadAsUtf8(mark + utf8);
                gbkMisses += ReadAsUtf8(mark + gbk);
                const DecodedText read = DecodedWithFindings(mark + utf8);
                countMisses += read.text != utf8Read || read.found.gbkLine != firstPasted ||
                               read.found.gbkLines != pasted || read.found.namedGbkLines != named ||
                               read.found.badByteLines != 0 || !read.piecesAgree;
                const DecodedText words = DecodedWithFindings(mark + gbk);
                utf8CountMisses += words.text != gbkRead || words.found.utf8Line != firstPastedUtf8 ||
                                   words.found.utf8Lines != pastedUtf8 || words.found.namedUtf8Lines != namedUtf8 ||
                                   !words.piecesAgree;
                files += 2;
            }
        }
    }
    EXPECT_EQ(utf8Misses, 0) << "UTF-8 files with GBK lines read as GBK, of " << files;
    EXPECT_EQ(gbkMisses, 0) << "GBK files with UTF-8 lines read as UTF-8, of " << files;
    EXPECT_EQ(countMisses, 0) << "UTF-8 files whose GBK lines were read or told wrong, of " << files;
    EXPECT_EQ(utf8CountMisses, 0) << "GBK files whose UTF-8 lines were read or told wrong, of " << files;
}

// Lines pasted in GBK into a UTF-8 file, from a twentieth of its lines to a third of them: the
// file stays UTF-8 and every pasted line that shows is read as GBK and counted; none is replaced.
// Where half its lines are GBK the file may be either's: read as GBK, its UTF-8 lines of three
// Chinese characters or more are read as UTF-8.
TEST(TextFile, Utf8FilesWithManyGbkLinesReadThemAsGbk) {
    std::mt19937 random(112);
    int misses = 0, files = 0;
    for (const int percent : {5, 20, 35, 50}) {
        for (int i = 0; i < 30; ++i) {
            OrderFileWriter writer(random);
            std::string utf8 = writer.Header(), expected = utf8, expectedAsGbk = utf8;
            std::size_t pasted = 0, firstPasted = 0, utf8Lines = ChineseCharacters(utf8) >= 3;
            if (utf8Lines == 0) expectedAsGbk = GbkRead(utf8);
            for (int row = 0, rows = 20 + static_cast<int>(random() % 200); row < rows; ++row) {
                const std::string line = writer.Row();
                const bool other = static_cast<int>(random() % 100) < percent;
                const bool shows = other && !gbk::IsValidUtf8(gbk::FromUtf8(line));
                if (shows && firstPasted == 0) firstPasted = static_cast<std::size_t>(row) + 2;
                pasted += shows;
                utf8 += other ? gbk::FromUtf8(line) : line;
                expected += other && !shows ? gbk::FromUtf8(line) : line;
                utf8Lines += !other && ChineseCharacters(line) >= 3;
                expectedAsGbk += other || ChineseCharacters(line) >= 3 ? line : GbkRead(line);
            }
            if (percent == 50 && EncodingOf(utf8).form == text::TextEncoding::Form::Gbk) {
                const DecodedText read = DecodedWithFindings(utf8);
                const bool miss = read.text != expectedAsGbk || read.found.utf8Lines != utf8Lines || !read.piecesAgree;
                EXPECT_FALSE(miss) << "half pasted, read as GBK: " << read.found.utf8Lines << "/" << utf8Lines;
                misses += miss;
                ++files;
                continue;
            }
            const DecodedText read = DecodedWithFindings(utf8);
            const bool miss = read.text != expected || read.found.gbkLine != firstPasted ||
                              read.found.gbkLines != pasted || read.found.badByteLines != 0 || !read.piecesAgree;
            EXPECT_FALSE(miss) << percent << "% pasted: " << read.found.gbkLine << "/" << firstPasted << " "
                               << read.found.gbkLines << "/" << pasted << " bad " << read.found.badByteLines;
            misses += miss;
            ++files;
        }
    }
    EXPECT_EQ(misses, 0) << "UTF-8 files whose GBK lines were read or told wrong, of " << files;
}

// In a UTF-8 line, a run of bytes that is no UTF-8 is GBK where it reads whole as GBK; on a line
// holding one, so is a run that UTF-8 reads as a character of no Chinese text. Anything else stays
// replaced, and its line is named.
TEST(TextFile, GbkRunsInUtf8LinesAreReadAsGbkAndTheRestNamed) {
    std::string orders;
    for (int i = 0; i < 20; ++i) orders += "张三丰,杭州市西湖区文三路\r\n";
    const auto gbkOf = [](const char* utf8) { return gbk::FromUtf8(utf8); };
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
        std::size_t gbkLines;
        std::vector<std::size_t> badLines;
    } cases[] = {
        {"a GBK name", orders + gbkOf("王俊,13800000001\r\n"), orders + "王俊,13800000001\r\n", 1, {}},
        // 路 is C2 B7 in GBK, "·" in UTF-8; alone between digits it follows its line.
        {"a lone 路 on a line of GBK", orders + gbkOf("中山5路12号\r\n"), orders + "中山5路12号\r\n", 1, {}},
        {"a UTF-8 middle dot on a line of UTF-8", orders + "A·B\r\n", orders + "A·B\r\n", 0, {}},
        // Beside GBK pasted into the line, a middle dot and a letter inside Latin words stay UTF-8.
        {"Ali·Khan and Müller on a line with GBK",
         orders + "Ali·Khan,Müller," + gbkOf("北京市朝阳区") + "\r\n",
         orders + "Ali·Khan,Müller,北京市朝阳区\r\n",
         1,
         {}},
        {"GBK whose last character has an ASCII trail byte",
         orders + gbkOf("王昇,1\r\n"),
         orders + "王昇,1\r\n",
         1,
         {}},
        {"UTF-8 cut inside its last character", orders + "中文\xE6\x96\r\n", orders + "中文\uFFFD\uFFFD\r\n", 0, {21}},
        {"a Latin-1 letter before a letter stays replaced",
         orders + "Caf\xE9t\r\n",
         orders + "Caf\uFFFDt\r\n",
         0,
         {21}},
        {"a lead byte before a line end", orders + "x\xD6\r\n", orders + "x\uFFFD\r\n", 0, {21}},
        {"GBK and a stray byte on one line", orders + gbkOf("王俊") + ",\xFF\r\n", orders + "王俊,\uFFFD\r\n", 1, {21}},
        {"a GBK line cut by CR alone", orders + gbkOf("王俊\r李四\r"), orders + "王俊\r李四\r", 2, {}},
        {"stray bytes on many lines: the first ten named",
         orders + std::string(12, '\xFF') + "\n" +
             [] {
                 std::string lines;
                 for (int i = 0; i < 12; ++i) lines += "\xFF\n";
                 return lines;
             }(),
         orders +
             [] {
                 std::string lines = "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\n";
                 for (int i = 0; i < 12; ++i) lines += "\uFFFD\n";
                 return lines;
             }(),
         0,
         {21, 22, 23, 24, 25, 26, 27, 28, 29, 30}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodingOf(c.bytes).form, text::TextEncoding::Form::Utf8) << c.what;
        const DecodedText read = DecodedWithFindings(c.bytes);
        EXPECT_EQ(read.text, c.text) << c.what;
        EXPECT_EQ(read.found.gbkLines, c.gbkLines) << c.what;
        EXPECT_EQ(read.found.gbkLine, c.gbkLines > 0 ? 21u : 0u) << c.what;
        EXPECT_EQ(read.found.namedBadLines, c.badLines) << c.what;
        EXPECT_TRUE(read.piecesAgree) << c.what;
    }
}

// Names, places and goods as sellers of three regions write them, each in its own script; and
// mainland shops whose goods or buyers are written in other scripts GBK holds: a shop of Japanese
// goods (kana among Chinese words), orders in Russian under a Chinese header, goods named in
// Greek letters, buyers' names of the extension's characters under a traditional header.
class RegionalOrders {
public:
    enum class Region { Mainland, Taiwan, Japan, KanaGoods, Russian, GreekGoods, RareNames };
    RegionalOrders(std::mt19937& random, Region region) : random_(random), region_(region) {}

    std::string Header() const {
        switch (region_) {
        case Region::Taiwan:
        case Region::RareNames: return "訂單號,收件人,電話,地址,品名\r\n";
        case Region::Japan: return "注文番号,氏名,電話,住所,商品\r\n";
        default: return "订单号,收件人,电话,地址,品名\r\n";
        }
    }
    std::string Line() {
        std::string line = std::to_string(100000 + random_() % 900000) + "," + Name() + ",09" +
                           std::to_string(10000000 + random_() % 89999999);
        if (random_() % 4 != 0) line += "," + Address();
        if (random_() % 3 != 0) line += "," + Goods();
        return line + "\r\n";
    }

private:
    std::string Pick(const std::vector<std::string>& words) { return words[random_() % words.size()]; }
    std::string Number() { return std::to_string(1 + random_() % 300); }
    std::string MainlandSurname() {
        return Pick({"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡",
                     "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹",
                     "彭", "曾", "肖", "田", "董", "潘", "蒋", "蔡", "余", "杜", "叶", "程", "苏", "魏", "吕",
                     "丁", "沈", "姚", "卢", "崔", "钟", "谭", "陆", "汪", "范", "廖", "贾", "夏", "韦", "欧阳"});
    }
    std::string Name() {
        switch (region_) {
        case Region::Taiwan:
            return Pick({"陳", "林", "黃", "張", "李", "王", "吳", "劉", "蔡", "楊", "許", "鄭", "謝", "郭",
                         "洪", "曾", "邱", "廖", "賴", "徐", "周", "葉", "蘇", "莊", "呂", "江", "何", "蕭"}) +
                   Pick({"俊", "俊傑", "志明", "雅婷", "怡君", "淑芬", "美惠", "家豪", "建宏", "佳玲", "文華", "宗翰",
                         "冠宇", "詩涵", "心瑜", "育承", "欣怡", "先生", "小姐"});
        case Region::Japan:
            return Pick({"佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本", "中村", "小林", "加藤", "吉田", "山田",
                         "松本", "井上", "木村"}) +
                   Pick({"太郎", "花子", "健太", "さくら", "ゆうき", "翔太", "美咲", "陽菜", "大輔", "あおい", "様", "",
                         "一郎"});
        case Region::Russian:
            return Pick({"Иван", "Мария", "Алексей", "Ольга", "Дмитрий", "Наталья", "Сергей", "Екатерина"}) + " " +
                   Pick({"Петров", "Смирнова", "Кузнецов", "Попова", "Соколов", "Лебедева", "Козлов"});
        case Region::RareNames:
            return MainlandSurname() + Pick({"玥", "珺", "禛", "芃", "祎",   "玹",   "琇",   "琤",   "瑄", "璟", "瑀",
                                             "璠", "翾", "祐", "禕", "玥彤", "梓珺", "子堃", "昊燊", "堃", "喆", "昇"});
        default:
            return MainlandSurname() +
                   Pick({"伟",   "芳", "娜", "秀英", "敏", "静",   "丽",   "强",   "磊",   "军",   "洋",   "勇",
                         "艳",   "杰", "娟", "涛",   "明", "超",   "秀兰", "霞",   "平",   "刚",   "婷",   "琪",
                         "璐",   "瑶", "倩", "昊",   "轩", "浩宇", "梓涵", "欣怡", "子轩", "一诺", "诗涵", "雨桐",
                         "俊熙", "皓", "堃", "喆",   "淼", "晟",   "昱",   "先生", "女士"});
        }
    }
    std::string Address() {
        switch (region_) {
        case Region::Taiwan:
            return Pick({"台北市信義區", "新北市板橋區", "桃園市中壢區", "台中市西屯區", "台南市東區", "高雄市前鎮區",
                         "新竹市東區"}) +
                   Pick({"信義路", "忠孝東路", "中正路", "民生路", "復興南路", "和平東路", "中華路"}) +
                   Pick({"", "一段", "二段", "五段"}) + Number() + "號" + Pick({"", "3樓", "之1"});
        case Region::Japan:
            return Pick({"東京都新宿区西新宿", "大阪府大阪市北区梅田", "北海道札幌市中央区", "神奈川県横浜市西区",
                         "京都府京都市左京区", "福岡県福岡市博多区", "愛知県名古屋市中村区"}) +
                   Number() + "丁目" + Number() + "番" + Pick({"", "マンション101", "ビル3階"});
        case Region::Russian:
            return Pick({"Москва, ул. Ленина", "Санкт-Петербург, Невский проспект", "Новосибирск, ул. Гоголя",
                         "Казань, ул. Баумана"}) +
                   ", д. " + Number();
        default:
            return Pick({"浙江省杭州市西湖区", "广东省深圳市南山区", "北京市朝阳区", "上海市浦东新区",
                         "四川省成都市武侯区", "湖北省武汉市洪山区", "福建省厦门市思明区", "江苏省南京市鼓楼区",
                         "山东省青岛市市南区", "河南省郑州市金水区"}) +
                   Pick({"文三路", "科技园路", "建国路", "世纪大道", "人民南路", "珞喻路", "鹭江道", "中山路", "解放路",
                         "长江路"}) +
                   Number() + "号" + Pick({"", "3栋2单元", "院内", "菜鸟驿站"});
        }
    }
    std::string Goods() {
        switch (region_) {
        case Region::Taiwan: return Pick({"保溫杯", "連衣裙", "藍牙耳機", "手機殼", "雨傘"});
        case Region::Japan: return Pick({"タンブラー", "ワンピース", "イヤホン", "スマホケース", "傘"});
        case Region::KanaGoods:
            return Pick({"ポケモンカード卡牌", "サンリオクロミ抱枕", "ハローキティ水杯", "ドラえもん手办",
                         "すみっコぐらし文具套装", "リラックマ毛毯", "ちいかわ挂件", "ワンピース钥匙扣"});
        case Region::Russian:
            return Pick({"Чайник электрический", "Зимняя куртка", "Беспроводные наушники", "Чехол для телефона"});
        case Region::GreekGoods: return Pick({"ΑΛΦΑ手链", "Ωmega项链", "αβγ字母贴纸", "ΣΙΓΜΑ卫衣", "π周率抱枕"});
        default: return Pick({"保温杯", "连衣裙", "蓝牙耳机", "手机壳", "雨伞", "纯棉短袖T恤"});
        }
    }

    std::mt19937& random_;
    Region region_;
};

// Big5 and Shift-JIS order files are read in their encoding where their text shows it, GBK files
// of many names and places (rare characters too, and kana, Cyrillic and Greek) stay GBK, and a
// name or two decides nothing.
TEST(TextFile, Big5AndShiftJisAreReadWhereTheirTextIsLikelierThanGbks) {
    using Region = RegionalOrders::Region;
    const struct {
        const char* what;
        Region region;
        const char* charset;  // iconv's, to write with
        const char* label;    // of the encoding the file is to be read in
    } kinds[] = {
        {"GBK", Region::Mainland, "GBK", "gbk"},
        {"GBK with a byte-order mark", Region::Mainland, "GBK", "gbk"},
        {"Big5", Region::Taiwan, "BIG5", "big5"},
        {"Shift-JIS", Region::Japan, "CP932", "shift_jis"},
        // Traditional characters are GBK characters too.
        {"traditional Chinese in GBK", Region::Taiwan, "GBK", "gbk"},
        // So are kana, Cyrillic, Greek and the extension's characters.
        {"GBK of goods named in kana", Region::KanaGoods, "GBK", "gbk"},
        {"GBK in Russian", Region::Russian, "GBK", "gbk"},
        {"GBK of goods named in Greek", Region::GreekGoods, "GBK", "gbk"},
        {"GBK of the extension's names under a traditional header", Region::RareNames, "GBK", "gbk"},
    };
    std::mt19937 random(1121);
    for (const auto& kind : kinds) {
        const text::TextEncoding expected = *text::DeclaredEncoding(kind.label);
        int misses = 0, files = 0;
        for (int i = 0; i < 150; ++i, ++files) {
            RegionalOrders orders(random, kind.region);
            std::string utf8 = orders.Header();
            // Files of 3 orders and of 50 among them.
            const int rows = i % 10 == 0 ? 3 : i % 10 == 1 ? 50 : 2 + static_cast<int>(random() % 60);
            for (int row = 0; row < rows; ++row) utf8 += orders.Line();
            const bool marked = std::string_view(kind.what).ends_with("mark");
            const std::string bytes = (marked ? "\xEF\xBB\xBF" : "") + Encoded(utf8, kind.charset);
            const text::TextEncoding encoding = EncodingOf(bytes);
            const bool miss =
                encoding.form != expected.form || encoding.name != expected.name || Decoded(bytes) != utf8;
            EXPECT_FALSE(miss) << kind.what << ": " << encoding.name << "\n" << utf8;
            misses += miss;
        }
        EXPECT_EQ(misses, 0) << kind.what << " files misread, of " << files;
    }
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"a Big5 address",
         Encoded("收件人,地址\r\n王俊,台北市信義路五段7號\r\n林志明,高雄市前鎮區中華路8號\r\n", "BIG5"),
         "收件人,地址\r\n王俊,台北市信義路五段7號\r\n林志明,高雄市前鎮區中華路8號\r\n"},
        {"a Shift-JIS address", Encoded("佐藤太郎,東京都新宿区西新宿2丁目8番1号\r\n", "CP932"),
         "佐藤太郎,東京都新宿区西新宿2丁目8番1号\r\n"},
        {"a Big5 name alone: too little to tell", Encoded("王俊", "BIG5"), GbkRead(Encoded("王俊", "BIG5"))},
        {"a GBK name alone", gbk::FromUtf8("王俊"), "王俊"},
        {"GBK of goods named in kana, without a header",
         gbk::FromUtf8("张伟,13800000001,浙江省杭州市西湖区文三路1号,ポケモンカード卡牌\r\n"
                       "李娜,13800000002,北京市朝阳区建国路8号,サンリオクロミ抱枕\r\n"
                       "王芳,13800000003,上海市浦东新区世纪大道2号,ポケモンカード卡牌\r\n"),
         "张伟,13800000001,浙江省杭州市西湖区文三路1号,ポケモンカード卡牌\r\n"
         "李娜,13800000002,北京市朝阳区建国路8号,サンリオクロミ抱枕\r\n"
         "王芳,13800000003,上海市浦东新区世纪大道2号,ポケモンカード卡牌\r\n"},
        {"GBK of the extension's names under a traditional header",
         gbk::FromUtf8("訂單號,收件人,電話\r\n1,王玥,0912345678\r\n2,李珺瑄,0912345679\r\n3,趙琇,0912345670\r\n"
                       "4,周璟瑀,0912345671\r\n5,吳祐,0912345672\r\n"),
         "訂單號,收件人,電話\r\n1,王玥,0912345678\r\n2,李珺瑄,0912345679\r\n3,趙琇,0912345670\r\n"
         "4,周璟瑀,0912345671\r\n5,吳祐,0912345672\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Decoded(c.bytes), c.text) << c.what;
}

// A line pasted in UTF-8 into a Big5 or Shift-JIS file, whose bytes those encodings read too, is
// read as UTF-8 and named, as in a GBK file.
TEST(TextFile, Big5AndShiftJisFilesReadTheirPastedUtf8LinesAsUtf8) {
    using Region = RegionalOrders::Region;
    const struct {
        Region region;
        const char* charset;
        std::string pasted;
    } kinds[] = {
        {Region::Taiwan, "BIG5", "999001,陳志明,0912345678,台北市信義區信義路五段7號,保溫杯\r\n"},
        {Region::Japan, "CP932", "999001,山田太郎,09012345678,東京都港区六本木1丁目,イヤホン\r\n"},
    };
    std::mt19937 random(1173);
    for (const auto& kind : kinds) {
        int misses = 0, files = 0;
        for (int i = 0; i < 40; ++i, ++files) {
            RegionalOrders orders(random, kind.region);
            std::string utf8 = orders.Header(), bytes = Encoded(utf8, kind.charset);
            const int rows = 20 + static_cast<int>(random() % 40), at = static_cast<int>(random() % rows);
            for (int row = 0; row < rows; ++row) {
                const std::string line = row == at ? kind.pasted : orders.Line();
                utf8 += line;
                bytes += row == at ? line : Encoded(line, kind.charset);
            }
            const DecodedText read = DecodedWithFindings(bytes);
            const std::vector<std::size_t> named{static_cast<std::size_t>(at) + 2};
            const bool miss = read.text != utf8 || read.found.utf8Lines != 1 || read.found.namedUtf8Lines != named ||
                              read.found.badByteLines != 0 || !read.piecesAgree;
            EXPECT_FALSE(miss) << kind.charset << ": line " << at + 2 << "\n" << read.text;
            misses += miss;
        }
        EXPECT_EQ(misses, 0) << kind.charset << " files whose pasted UTF-8 line was misread, of " << files;
    }
}

// GBK files LibreOffice exports (fixtures/make_encoded_exports.py): a shop of Japanese goods and
// orders written in Russian are read as GBK, whole.
TEST(TextFile, LibreOfficeGbkExportsOfKanaAndCyrillicStayGbk) {
    const std::filesystem::path fixtures = std::filesystem::path(__FILE__).parent_path() / "fixtures";
    for (const char* name : {"kana-goods-gbk-libreoffice.csv", "russian-gbk-libreoffice.csv"}) {
        std::ifstream in(fixtures / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(EncodingOf(bytes), GbkShown()) << name;
        const DecodedText read = DecodedWithFindings(bytes);
        EXPECT_EQ(read.text, gbk::ToUtf8(bytes)) << name;
        EXPECT_EQ(read.found.badByteLines, 0u) << name;
    }
}

// GBK text of many shapes holds no UTF-8 words: order files of many writers, and lines of GB2312
// characters drawn at random, of every length, between ASCII separators and digits.
TEST(TextFile, GbkTextOfManyShapesHoldsNoUtf8Words) {
    std::mt19937 random(2106);
    std::size_t told = 0, lines = 0;
    for (int i = 0; i < 200; ++i) {
        OrderFileWriter writer(random);
        std::string text = writer.Header();
        for (int rows = 1 + static_cast<int>(random() % 50); rows > 0; --rows) text += writer.Row();
        told += DecodedWithFindings(gbk::FromUtf8(text)).found.utf8Lines;
        lines += 51;
    }
    std::string drawn;
    for (int line = 0; line < 100000; ++line) {
        for (int field = static_cast<int>(random() % 6); field >= 0; --field) {
            for (int c = 1 + static_cast<int>(random() % 12); c > 0; --c) {
                drawn += static_cast<char>(0xB0 + random() % 0x48);
                drawn += static_cast<char>(0xA1 + random() % 0x5E);
            }
            drawn += random() % 2 ? "," : std::to_string(random() % 1000) + "\t";
        }
        drawn += "\r\n";
    }
    // Nor is it taken for Big5 or Shift-JIS.
    EXPECT_EQ(EncodingOf(drawn), GbkShown()) << "GB2312 characters drawn at random";
    text::TextDecoder decoder(text::TextEncoding{});
    std::string out;
    decoder.Decode(drawn, true, out);
    told += decoder.Utf8Lines();
    EXPECT_EQ(told, 0u) << "lines of GBK taken for UTF-8 words, of about " << lines + 100000;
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
        {"UTF-8 with a stray byte", "\xEF\xBB\xBF" + utf8 + "\xE4\xB8" + utf8 + utf8, ""},
        {"GBK with a four-byte character", gbk::FromUtf8(utf8) + "\x81\x30\x81\x30" + gbk::FromUtf8(utf8), ""},
        {"UTF-16LE", "\xFF\xFE" + Encoded("订单号,备注\r\n1,加急😀", "UTF-16LE") + "x", ""},
        {"Big5 with a character it lacks", "\xAD\x71\x81\x40\xB3\xE6\xB8\xB9,\xAD\x71", "big5"},
        {"Windows-1258", "Vi\xEA\xF2t Nam", "windows-1258"},
        // CP949's converter refuses a lead byte at once, before it sees the byte after it.
        {"CP949 with lead bytes it refuses", "\xFE\xA2\xA2\xA2\xA2\xFF\xFF\xA2\xA2", "euc-kr"},
        {"CP949 with a code the converter takes in before refusing it", std::string("\xE5\0\xA2\xE8\x8D\xAE\x1B", 7),
         "euc-kr"},
    };
    for (const auto& c : cases) {
        const std::string whole = Decoded(c.bytes, c.declared);
        const text::TextEncoding encoding = text::ChooseEncoding(c.bytes, c.declared, [&](std::size_t markBytes) {
            text::Utf8Evidence evidence;
            for (const char byte : c.bytes.substr(markBytes)) evidence.Add(std::string_view(&byte, 1));
            return evidence;
        });
        EXPECT_EQ(encoding, EncodingOf(c.bytes, c.declared)) << c.what;
        for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
            text::TextDecoder decoder(encoding);
            std::string text;
            for (std::size_t at = 0; at < c.bytes.size(); at += size)
                decoder.Decode(std::string_view(c.bytes).substr(at, size), at + size >= c.bytes.size(), text);
            EXPECT_EQ(text, whole) << c.what << ", pieces of " << size;
        }
    }
}

// A character the converter cannot read is one U+FFFD: the characters around it stay.
TEST(TextFile, ACharacterTheConverterCannotReadIsOneReplacement) {
    const struct {
        const char* what;
        std::string bytes;
        const char* encoding;
        std::string text;
    } cases[] = {
        {"Hong Kong's characters in Big5 read without them", Encoded("啱啱到咗，唔該", "BIG5-HKSCS"), "BIG5",
         "\uFFFD\uFFFD到\uFFFD，唔該"},
        {"Windows' circled digit in plain Shift-JIS", Encoded("①㈱テスト", "CP932"), "SHIFT_JIS", "\uFFFD\uFFFDテスト"},
        {"a code of CP949's own use between syllables",
         Encoded("똠", "CP949") + "\xC9\xA1" + Encoded("방각하", "CP949"), "CP949", "똠\uFFFD방각하"},
        {"a code the converter takes in before it tells it has no character for it",
         Encoded("똠", "CP949") + "\xA2\xE8" + Encoded("방각하", "CP949"), "CP949", "똠\uFFFD방각하"},
        {"a code Big5-HKSCS leaves unused", "\xA4\x40\x81\x40\xA4\x40", "BIG5-HKSCS", "一\uFFFD一"},
        {"an unused code of EUC-JP's supplement", "\xA4\xA2\x8F\xA1\xA1\xA4\xA2", "EUC-JP", "あ\uFFFDあ"},
    };
    for (const auto& c : cases) {
        text::TextDecoder decoder({text::TextEncoding::Form::Converted, c.encoding, 0});
        std::string text;
        decoder.Decode(c.bytes, true, text);
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(decoder.BadByteLine(), 1u) << c.what;
    }
}

// A NUL is left out and a byte that is no character replaced; the line of the first of either is
// kept, counted as an editor counts lines, and how many lines hold one.
TEST(TextFile, TheLineOfTheFirstByteLeftOutOrReplacedIsKept) {
    std::string orders;
    for (int i = 0; i < 20; ++i) orders += "张三丰,杭州市西湖区文三路\r\n";
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
        std::size_t line, lines;
    } cases[] = {
        {"none", "a,b\r\nc,d\r\n", "a,b\r\nc,d\r\n", 0, 0},
        {"a NUL in a cell of the second line", "a,b\r\n李"s + '\0' + "四,d\r\n", "a,b\r\n李四,d\r\n", 2, 1},
        {"lines of LF, CR LF and CR alone", "a\nb\r\nc\rd\0\0e\n\0"s, "a\nb\r\nc\rde\n", 4, 2},
        {"UTF-16", "\xFF\xFE" + Encoded("a\n", "UTF-16LE") + std::string("\0\0b\0", 4), "a\nb", 2, 1},
        {"a stray byte in UTF-8", orders + "Caf\xE9\r\n", orders + "Caf\uFFFD\r\n", 21, 1},
        {"a UTF-8 character cut at the end", orders + "x\xE4\xB8", orders + "x\uFFFD\uFFFD", 21, 1},
        {"a byte that is no GBK", gbk::FromUtf8("张三\r\n李四\r\n") + "\xFF", "张三\r\n李四\r\n\uFFFD", 3, 1},
        {"a replaced byte before a NUL", "a\r\n\xFF\r\n\0"s, "a\r\n\uFFFD\r\n", 2, 2},
        {"a NUL before a replaced byte", "a\0\r\n\xFF\r\n"s, "a\r\n\uFFFD\r\n", 1, 2},
        {"stray bytes on two lines apart", orders + "Caf\xE9 \xE9\r\n" + orders + "\xFF",
         orders + "Caf\uFFFD \uFFFD\r\n" + orders + "\uFFFD", 21, 2},
        // GBK's own euro sign is no bad byte.
        {"the euro sign of GBK", gbk::FromUtf8("价格\r\n") + "\x80", "价格\r\n€", 0, 0},
    };
    for (const auto& c : cases) {
        std::size_t line = 99, lines = 99;
        EXPECT_EQ(text::TextFileToUtf8(c.bytes, &line, &lines), c.text) << c.what;
        EXPECT_EQ(line, c.line) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
        // In pieces of a byte, the same lines.
        text::TextDecoder decoder(EncodingOf(c.bytes));
        std::string text;
        for (std::size_t at = 0; at < c.bytes.size(); ++at)
            decoder.Decode(std::string_view(c.bytes).substr(at, 1), at + 1 == c.bytes.size(), text);
        EXPECT_EQ(decoder.BadByteLine(), c.line) << c.what << ", in pieces";
        EXPECT_EQ(decoder.BadLines(), c.lines) << c.what << ", in pieces";
    }
}

}  // namespace
