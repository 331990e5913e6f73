// Records and fields of delimited text as spreadsheet programs read them: line ends of every kind,
// quoted cells with delimiters, line breaks and quotes, quotes that open no cell, the cells over
// lines that may be a stray quote's named, fields past their bound, and the text read in pieces of
// any size as it reads whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <span>

#include "platform/sheet/DelimitedText.h"

namespace {

using qlk::sheet::DelimitedReader;
using qlk::sheet::DelimitedRecord;
using qlk::sheet::ReadDelimited;
using Records = std::vector<DelimitedRecord>;

TEST(DelimitedText, RecordsAndFields) {
    const struct {
        const char* name;
        const char* text;
        Records records;
        char delimiter = ',';
    } cases[] = {
        {"CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"LF only, no final break", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"CR only", "a\rb\r", {{"a"}, {"b"}}},
        {"empty line between", "a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}},
        {"trailing comma at the end", "a,b,", {{"a", "b", ""}}},
        {"empty fields", ",,x\n", {{"", "", "x"}}},
        {"quoted comma", "\"a,b\",x\n", {{"a,b", "x"}}},
        {"quoted line break and doubled quotes",
         "n,\"say \"\"hi\"\"\r\nthen\"\r\nm\r\n",
         {{"n", "say \"hi\"\r\nthen"}, {"m"}}},
        {"a quote before another character is one inside a cell", "\"say \"hi\" now\",x\n", {{"say \"hi\" now", "x"}}},
        {"a cell of eleven lines",
         "a,b\n\"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\",x\n",
         {{"a", "b"}, {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11", "x"}}},
        {"a cell over lines at the end of the text", "a,\"b\rc\"", {{"a", "b\rc"}}},
        {"an empty cell and one of a quote", "\"\",\"\"\"\"\n", {{"", "\""}}},
        {"quote inside an unquoted field", "a\"b,c\n", {{"a\"b", "c"}}},
        {"a quote that no quote closes", "\"a\"b,c\n", {{"\"a\"b", "c"}}},
        {"unclosed quote is a character", "\"a,b\nc,d\n", {{"\"a", "b"}, {"c", "d"}}},
        {"unclosed after doubled quotes", "x,\"a\"\"b,c\nd\n", {{"x", "\"a\"\"b", "c"}, {"d"}}},
        {"unclosed quotes on every line", "\"a,b\n\"c,d\n\"\"\"e\n", {{"\"a", "b"}, {"\"c", "d"}, {"\"\"\"e"}}},
        {"an unclosed quote before a closed one", "\"a\n\"\",b\n", {{"\"a"}, {"", "b"}}},
        {"a lone quote at the end", "a\n\"", {{"a"}, {"\""}}},
        {"tab-separated", "a\tb,c\r\n", {{"a", "b,c"}}, '\t'},
        {"empty text", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadDelimited(c.text, {.delimiter = c.delimiter}), c.records) << c.name;
}

// Without quoting (the fixed order layouts) a quote is an ordinary character, and a full-width
// comma may separate fields as a comma does.
TEST(DelimitedText, UnquotedTextIsCutAtEveryDelimiter) {
    const DelimitedReader::Options unquoted{.quoted = false, .fullWidthComma = true};
    EXPECT_EQ(ReadDelimited("a，b,\"c\nd\"，\xEF\xBC,\"\n", unquoted),
              (Records{{"a", "b", "\"c"}, {"d\"", "\xEF\xBC", "\""}}));
    EXPECT_EQ(ReadDelimited("a，b\n", {.quoted = false}), (Records{{"a，b"}}));
}

// A quoted cell over lines is named when its bytes may be a stray quote's that took records: by
// its record's width, a quote in it that is neither doubled nor its end, a line in it holding as
// many delimiters as its record, or, where its writer did not quote every field, its lines each as
// wide as the file's records. A cell as well-formed writers write it is not named.
TEST(DelimitedText, CellsOverLinesThatMayHoldRecordsAreNamed) {
    std::string farAway = "收件人,备注\r\n张三,\"急件\r\n";
    for (int n = 1; n <= 30; ++n) farAway += "买家" + std::to_string(n) + ",备注\r\n";
    farAway += "王五,送货上门\",x\r\n";
    const std::string header = "单号,收件人,备注,品名\n";
    // Orders of a writer that leaves out trailing empty fields, identified by their numbers and
    // phones; `lines` between the third and the fourth.
    auto orders = [](const std::string& third, const std::string& lines, const std::string& fourth) {
        std::string text = "订单号,收件人,电话,品名,备注\n";
        for (int n = 1; n <= 7; ++n) {
            const std::string number = "T20241000" + std::to_string(10 + n) + ",买家" + std::to_string(n) +
                                       ",138000000" + std::to_string(10 + n) + ",";
            text += number + (n == 3 ? third : n == 4 ? fourth : n % 2 == 0 ? "书,送货上门" : "书") + "\n";
            if (n == 3) text += lines;
        }
        return text;
    };
    // An order's goods lines under its head row hold no number, recipient or phone of their own.
    const std::string goods =
        "订单号,收件人,电话,品名,备注\nT202410001,买家1,13800000001,书,\n,,,笔,\n,,,本,送货上门\n";
    // Excel writes each block of 16 rows as wide as its widest row: a last row alone in its block
    // keeps only its own fields.
    auto excel = [](const std::string& last) {
        std::string text = "单号,收件人,地址,品名,备注\r\n";
        for (int n = 1; n <= 15; ++n) text += std::to_string(n) + ",买家,北京市,书,\r\n";
        for (int n = 16; n <= 31; ++n) text += std::to_string(n) + ",买家,北京市,笔\r\n";
        return text + last;
    };
    const struct {
        const char* what;
        std::string text;
        std::size_t count;
        DelimitedReader::CellOverLines first;
    } cases[] = {
        {"goods lines under an order's head row taken by a remark, closed in one of them",
         goods + "T202410002,买家2,13800000002,书,\"急件\n,,,笔,\n,,,显示器27\",\nT202410003,买家3,13800000003,书,\n",
         1,
         {4, 4, 5, 7}},
        {"a remark over lines in a file of goods lines",
         goods + "T202410002,买家2,13800000002,书,\"急件\n送货上门\"\n",
         0,
         {}},
        {"a line of only commas in a remark, no identifiers",
         header + "1,张三,\"急件\n,,,\n谢谢\",书\n2,李四,无,笔\n",
         0,
         {}},
        {"Excel's last row alone in its block, an address over lines",
         excel("32,李四,\"北京市\r\n朝阳区\"\r\n"),
         0,
         {}},
        {"Excel's last row alone in its block, a stray quote closed in it",
         excel("32,李四,北京市,\"书,\r\n33,王五,北京市,显示器27\",x\r\n"),
         1,
         {32, 3, 33, 34}},
        {"a remark closed 30 orders on", farAway, 1, {1, 1, 2, 33}},
        {"a pair every other line",
         "单号,备注,品名\n1,\"急件,书\n2,无,显示器27\"\n3,\"急件,书\n4,无,显示器27\"\n",
         2,
         {1, 1, 2, 3}},
        {"a header over lines whose lines read as records alike", "a,\"b,c\n1,2,3\n4\",5,6\n", 1, {0, 1, 1, 3}},
        {"an address with a comma on its second line",
         "姓名,地址\n张三,\"北京市\n朝阳区,建国路\n1号\"\n",
         1,
         {1, 1, 2, 4}},
        {"a remark ending in a quote of a writer that quotes all and doubles none",
         "\"单号\",\"备注\"\n\"1\",\"他说\"好\"\"\n\"2\",\"x\"\n\"3\",\"y\"\n",
         1,
         {1, 1, 2, 3}},
        {"a stray quote closed in the next line's same field",
         header + "1,张三,\"急件,书\n2,李四,送货\",笔\n3,王五,无,书\n",
         1,
         {1, 2, 2, 3}},
        {"a record wider than any on one line", header + "1,张三,\"书\n2\",x,y\n3,王五,书,z\n", 1, {1, 2, 2, 3}},
        {"cells over lines without a delimiter on them", "a,b\n1,\"x\ny\"\n\"p\r\nq\r\n\",2\n", 0, {}},
        {"a comma on a later line of a cell in a record as wide as the others",
         "a,b,c,d\n1,\"x\ny,z\",2,3\n4,5,6,7\n",
         0,
         {}},
        {"a title and an empty line are no width of the file",
         "订单导出\n\n订单号,地址\n1,\"北京市\n朝阳区\"\n2,上海市\n",
         0,
         {}},
        // The same cell as the stray quote's above, from a writer that quotes every field.
        {"a remark closed by an inch mark in the next order, its record as wide as others",
         orders("笔,\"急件", "", "显示器27\""),
         1,
         {3, 4, 4, 5}},
        {"a remark whose lines are narrower than any record",
         orders("笔,\"急件\nT2024100099,张,13800000099", "", "显示器27\""),
         1,
         {3, 4, 4, 6}},
        {"a quote typed before a line break in an address",
         orders("\"浙江省杭州市\"\n文三路1号\",书", "", "书"),
         1,
         {3, 3, 4, 5, true}},
        {"a remark holding a line of commas or of other text's fields, and an address over lines",
         orders("书,\"急件\n,,,,\na,b,c,d,e\"", "", "\"浙江省杭州市\n文三路1号\""),
         0,
         {}},
        {"a cell whose lines read as records, every field quoted",
         "\"单号\",\"收件人\",\"备注\",\"品名\"\n\"1\",\"张三\",\"急件,书\n2,李四,送货\",\"笔\"\n\"3\",\"王五\",\"无\",\"书\"\n",
         0,
         {}},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::string_view::npos}) {
            qlk::sheet::WholeText text(c.text, piece);
            DelimitedReader reader(text, {});
            for (DelimitedRecord record; reader.Next(record);) {
            }
            EXPECT_EQ(reader.CellsOverLines(), c.count) << c.what;
            ASSERT_EQ(reader.FirstCellOverLines().has_value(), c.count > 0) << c.what;
            if (c.count == 0) continue;
            const auto& first = *reader.FirstCellOverLines();
            EXPECT_EQ(std::vector<std::size_t>(
                          {first.record, first.field, first.firstLine, first.lastLine, first.closedEarly}),
                      std::vector<std::size_t>(
                          {c.first.record, c.first.field, c.first.firstLine, c.first.lastLine, c.first.closedEarly}))
                << c.what;
        }
    }
}

TEST(DelimitedText, AFieldPastItsBoundIsRefusedBeforeItIsHeld) {
    const struct {
        const char* text;
        bool refused;
    } cases[] = {
        {"12345678,x\n", false},
        {"123456789,x\n", true},
        {"\"12345678\"\n", false},
        {"\"1234\"\"5678\"\n", true},
        {"a,b,c,12345,6789\n", true},  // the fields a record is cut past go into its last one
        {"\"1\n2\n3\n4\n5\"\n", true},
        // A cell that would pass its bound but that no quote closes: its quote is a character.
        {"\"1234\n5678,9\n", false},
    };
    for (const auto& c : cases) {
        qlk::sheet::WholeText text(c.text);
        DelimitedReader reader(text, {.maxFields = 4, .maxFieldBytes = 8});
        try {
            Records records;
            for (DelimitedRecord record; reader.Next(record);) records.push_back(record);
            EXPECT_FALSE(c.refused) << c.text;
            if (std::string_view(c.text).starts_with("\"1234\n")) {
                EXPECT_EQ(records, (Records{{"\"1234"}, {"5678", "9"}}));
            }
        } catch (const qlk::sheet::SheetError& e) {
            EXPECT_TRUE(c.refused) << c.text;
            EXPECT_EQ(e.limit(), qlk::sheet::SheetError::Limit::TextBytes) << c.text;
            EXPECT_EQ(e.bound(), 8u) << c.text;
        }
    }
}

TEST(DelimitedText, ARecordPastTheFieldLimitKeepsItsRestInTheLastField) {
    const struct {
        const char* text;
        Records records;
        std::vector<bool> cut;
    } cases[] = {
        {"a,b,c\nd,e,f,g\nh\n", {{"a", "b", "c"}, {"d", "e", "f,g"}, {"h"}}, {false, true, false}},
        {",,,,\n", {{"", "", ",,"}}, {true}},
        {"a,\"b,c\",d,\"e\"\n", {{"a", "b,c", "d,e"}}, {true}},
    };
    for (const auto& c : cases) {
        qlk::sheet::WholeText text(c.text);
        DelimitedReader reader(text, {.maxFields = 3});
        Records records;
        std::vector<bool> cut;
        for (DelimitedRecord record; reader.Next(record); cut.push_back(reader.Cut())) records.push_back(record);
        EXPECT_EQ(records, c.records) << c.text;
        EXPECT_EQ(cut, c.cut) << c.text;
    }
}

// The rule read the plain way, the whole text at hand: at a field's opening quote, the cell runs to
// the first quote (not one of a pair) before a delimiter, a line break or the end; none, and the
// quote is a character.
Records ReadByTheRule(std::string_view text) {
    Records records;
    std::size_t at = 0;
    auto ends = [&](std::size_t i) { return i == text.size() || text[i] == ',' || text[i] == '\r' || text[i] == '\n'; };
    while (at < text.size()) {
        DelimitedRecord record;
        while (true) {
            std::string field;
            if (text[at] == '"') {
                std::string cell;
                std::size_t i = at + 1;
                for (; i < text.size(); ++i) {
                    if (text[i] != '"') {
                        cell += text[i];
                    } else if (ends(i + 1)) {
                        break;
                    } else {
                        cell += '"';
                        if (text[i + 1] == '"') ++i;
                    }
                }
                if (i < text.size()) {
                    field = cell;
                    at = i + 1;
                }
            }
            while (!ends(at)) field += text[at++];
            record.push_back(field);
            if (at == text.size()) break;
            if (text[at] == ',') {
                if (++at == text.size()) {
                    record.emplace_back();
                    break;
                }
                continue;
            }
            at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
            break;
        }
        records.push_back(record);
    }
    return records;
}

TEST(DelimitedText, PiecesOfAnySizeReadAsTheRuleReadsTheWhole) {
    std::mt19937 random(20261217);
    const std::string alphabet[] = {"a", ",", "\"", "\"", "\n", "\r", "\r\n", "张"};
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 16);
        for (int i = 0; i < length; ++i) text += alphabet[random() % std::size(alphabet)];
        const Records expected = ReadByTheRule(text);
        for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{1000}}) {
            qlk::sheet::WholeText pieces(text, size);
            DelimitedReader reader(pieces, {});
            Records records;
            for (DelimitedRecord record; reader.Next(record);) records.push_back(record);
            ASSERT_EQ(records, expected) << "pieces of " << size << ": " << text;
        }
        // Past its bound a cell that no quote closes is read again from its quote.
        qlk::sheet::WholeText pieces(text, 3);
        DelimitedReader bounded(pieces, {.maxFieldBytes = 4});
        try {
            Records records;
            for (DelimitedRecord record; bounded.Next(record);) records.push_back(record);
            ASSERT_EQ(records, expected) << "bounded: " << text;
        } catch (const qlk::sheet::SheetError&) {
            bool longField = false;
            for (const auto& record : expected)
                for (const auto& field : record) longField = longField || field.size() > 4;
            ASSERT_TRUE(longField) << "refused: " << text;
        }
    }
}

// A line inside a quoted cell is weighed by all its fields: an order beside a stray quote whose
// phone has an extension, is a landline or is empty is still an order, and a remark's line that
// names another order by its number, or a recipient and a phone, is none. The cell is named by
// the order number of the order it took, and the question counts no line of only delimiters.
// Twelve orders; `phones`, `remarks` and `addresses` by order, the phone column first where
// `phoneFirst`.
std::string TwelveOrders(const std::map<int, std::string>& phones, const std::map<int, std::string>& remarks,
                         bool phoneFirst = false, const std::map<int, std::string>& addresses = {}) {
    std::string text =
        phoneFirst ? "电话,收件人,订单号,地址,品名,数量,备注\r\n" : "订单号,收件人,电话,地址,品名,数量,备注\r\n";
    for (int n = 1; n <= 12; ++n) {
        const std::string i = std::to_string(n);
        const std::string number = "T2024100" + std::string(3 - i.size(), '0') + i;
        const std::string phone = phones.contains(n) ? phones.at(n) : "138000000" + std::string(2 - i.size(), '0') + i;
        const std::string remark = remarks.contains(n) ? remarks.at(n) : n % 2 == 0 ? "送货上门" : "";
        const std::string address = addresses.contains(n) ? addresses.at(n) : "浙江省杭州市文三路" + i + "号";
        text += (phoneFirst ? phone + ",买家" + i + "," + number : number + ",买家" + i + "," + phone) + "," + address +
                ",书," + std::to_string(1 + n % 3) + "," + remark + "\r\n";
    }
    return text;
}

TEST(DelimitedText, LinesInsideACellAreWeighedByAllTheirFields) {
    const auto orders = [](const std::map<int, std::string>& phones, const std::map<int, std::string>& remarks,
                           bool phoneFirst = false) { return TwelveOrders(phones, remarks, phoneFirst); };
    const std::map<int, std::string> stray = {{5, "\"急件"}, {6, "易碎\""}};
    const std::string commas = "\r\n" + std::string(6, ',');
    std::string overCommas = "\"急件";
    for (int line = 0; line < 20; ++line) overCommas += commas;
    const struct {
        const char* what;
        std::string text;
        bool named;
        std::string takenKey;
        std::ptrdiff_t moreRecords;
    } cases[] = {
        {"a stray quote, phones of one shape", orders({}, stray), true, "T2024100006", 1},
        {"a stray quote in an order with a privacy number", orders({{5, "13800000005-1234"}}, stray), true,
         "T2024100006", 1},
        {"a stray quote before an order with a privacy number", orders({{6, "13800000006-1234"}}, stray), true,
         "T2024100006", 1},
        {"a stray quote in an order with a landline", orders({{5, "0571-88886666"}}, stray), true, "T2024100006", 1},
        {"a stray quote before an order with a landline", orders({{6, "0571-88886666"}}, stray), true, "T2024100006",
         1},
        {"a stray quote in an order without a phone", orders({{5, ""}}, stray), true, "T2024100006", 1},
        {"a stray quote before an order without a phone", orders({{6, ""}}, stray), true, "T2024100006", 1},
        {"a stray quote, the phone column first", orders({}, stray, true), true, "T2024100006", 1},
        {"a stray quote before lines of only commas", orders({}, {{5, overCommas}, {6, "易碎\""}}), true, "", 1},
        {"a remark naming another order on a line of its own",
         orders({}, {{5, "\"与下面这单合并发货\r\nT2024100006\""}}), false, "", 0},
        {"a remark naming a recipient and a phone", orders({}, {{5, "\"改收件人\r\n李四,13912345678\""}}), false, "",
         0},
        {"a remark holding an order number and a phone", orders({}, {{5, "\"合并发货\r\nT2024100006,13800000006\""}}),
         false, "", 0},
        {"an address over lines beside a landline", orders({{5, "0571-88886666"}}, {{5, "\"放门卫\r\n周末不收\""}}),
         false, "", 0},
    };
    for (const auto& c : cases) {
        qlk::sheet::WholeText text(c.text);
        DelimitedReader reader(text, {});
        for (DelimitedRecord record; reader.Next(record);) {
        }
        ASSERT_EQ(reader.FirstCellOverLines().has_value(), c.named) << c.what;
        if (!c.named) continue;
        const auto& first = *reader.FirstCellOverLines();
        EXPECT_EQ(first.record, 5u) << c.what;
        EXPECT_EQ(first.field, 6u) << c.what;
        if (!c.takenKey.empty()) {
            EXPECT_EQ(first.takenKey, c.takenKey) << c.what;
        }
        EXPECT_EQ(reader.MoreRecordsByLines(), c.moreRecords) << c.what;
    }
}

// The first cell over lines a text's reader names, and the records the other reading gives more.
struct Named {
    std::optional<DelimitedReader::CellOverLines> first;
    std::ptrdiff_t moreRecords = 0;
};
Named NamedIn(const std::string& file) {
    qlk::sheet::WholeText text(file);
    DelimitedReader reader(text, {});
    for (DelimitedRecord record; reader.Next(record);) {
    }
    return {reader.FirstCellOverLines(), reader.MoreRecordsByLines()};
}

std::string ReplacedOnce(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A stray quote typed into a remark and another a line later, beside an order whose phone,
// number or quantity is written otherwise than most: the line is an order by its fields together.
TEST(DelimitedText, NoOneFieldDecidesWhetherALineIsAnOrder) {
    const std::map<int, std::string> stray = {{5, "\"急件"}, {6, "易碎\""}};
    const auto withPhone = [&](int order, const std::string& phone) { return TwelveOrders({{order, phone}}, stray); };
    const std::string plain = TwelveOrders({}, stray);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"an extension after 转 in the order holding the quote", withPhone(5, "13800000005转1234")},
        {"an extension after 转 in the order after it", withPhone(6, "13800000006转1234")},
        {"an extension after x", withPhone(6, "13800000006x12")},
        {"no phone, written 无", withPhone(6, "无")},
        {"two numbers", withPhone(6, "13800000006/13900000006")},
        {"two numbers apart", withPhone(6, "13800000006 13900000006")},
        {"full-width digits", withPhone(6, "１３８００００００６")},
        {"a masked phone", withPhone(6, "138****0006")},
        {"a phone masked whole", withPhone(6, "***")},
        {"a hand-made order number among long ones", ReplacedOnce(plain, "T2024100006", "SD20231201")},
        {"an order number typed by hand", ReplacedOnce(plain, "T2024100006", "手工单6")},
        {"a quantity with its unit", ReplacedOnce(plain, "文三路6号,书,1,", "文三路6号,书,2件,")},
    };
    for (const auto& c : cases) {
        const Named named = NamedIn(c.text);
        ASSERT_TRUE(named.first.has_value()) << c.what;
        EXPECT_EQ(named.first->record, 5u) << c.what;
        EXPECT_EQ(named.moreRecords, 1) << c.what;
    }
}

// Cells over lines no excuse holds for: a record of one field quotes every field and tells
// nothing of a writer, lines that are orders ending in a kind of line break no other record ends
// in show a file of mixed line ends, not its writer's, and a line missing a column or two is
// weighed by the fields it has.
TEST(DelimitedText, ACellIsExcusedOnlyByWhatTheWholeFileShows) {
    std::string oneColumn = "订单号\n";
    for (int n = 0; n < 40; ++n)
        oneColumn += (n == 10 ? "\"" : "") + ("T1000" + std::to_string(10 + n)) + (n == 20 ? "\"" : "") + "\n";
    const std::string header = "订单号,收件人,电话,地址,商品,数量,备注\n";
    const auto order = [](int n, const std::string& tail) {
        return "T1000" + std::to_string(10 + n) + ",买家" + std::to_string(n) + ",138000000" + std::to_string(10 + n) +
               ",浙江省杭州市文三路" + std::to_string(n) + "号" + tail + "\n";
    };
    std::string quotedHeader = "\"" + header, narrow = header, short1 = header;
    for (int n = 0; n < 30; ++n) {
        quotedHeader += order(n, n == 5 ? ",书,1,送货上门\"" : ",书,1,");
        narrow += order(n, n == 5 ? ",书,1,\"急件" : n == 6 ? "" : n == 7 ? ",雨伞27\"" : ",书,1,");
        short1 += order(n, n == 5 ? ",书,1,\"急件" : n == 6 || n == 7 ? ",书,1" : n == 8 ? ",显示器27\"" : ",书,1,");
    }
    // Lines of another line end pasted among a file's, a quote typed into the first of them and
    // another two lines later: every line the cell runs over ends in a kind no other record does.
    const auto pasted = [](const std::string& fileEnd, const std::string& pastedEnd) {
        std::string text = "订单号,收件人,电话,地址,品名,数量,备注" + fileEnd;
        for (int n = 10; n < 27; ++n)
            text += "T20241000" + std::to_string(n) + ",买家" + std::to_string(n) + ",138000000" + std::to_string(n) +
                    ",浙江省杭州市文三路" + std::to_string(n) + "号,书,1," +
                    (n == 17   ? "\"急件"
                     : n == 19 ? "易碎\""
                               : "") +
                    (n == 17 || n == 18 ? pastedEnd : fileEnd);
        return text;
    };
    const struct {
        const char* what;
        std::string text;
        std::size_t record;
        std::ptrdiff_t moreRecords;
    } cases[] = {
        {"LF lines pasted into a CR LF file", pasted("\r\n", "\n"), 8, 2},
        {"CR LF lines pasted into an LF file", pasted("\n", "\r\n"), 8, 2},
        {"a quote pair in a file of one column", oneColumn, 11, 10},
        {"a header opened by a quote", quotedHeader, 0, 6},
        {"a stray quote taking a narrower line, closed at a line end", narrow, 6, 2},
        {"inner lines one field short", short1, 6, 3},
    };
    for (const auto& c : cases) {
        const Named named = NamedIn(c.text);
        ASSERT_TRUE(named.first.has_value()) << c.what;
        EXPECT_EQ(named.first->record, c.record) << c.what;
        EXPECT_EQ(named.moreRecords, c.moreRecords) << c.what;
    }
}

// A remark over lines in each of more orders than the reader holds cells for, one of them late in
// the file holding a copy of a row that comes after it: that line is a copy, the file unasked.
TEST(DelimitedText, ACellLateInAFileKnowsTheCopiesOfLaterRows) {
    const auto row = [](int n) {
        return "T20241" + std::to_string(100000 + n) + ",买家" + std::to_string(n) + ",138" +
               std::to_string(10000000 + n) + ",浙江省杭州市文三路" + std::to_string(n) + "号,书," +
               std::to_string(1 + n % 3);
    };
    std::string file = "订单号,收件人,电话,地址,品名,数量,备注\n";
    for (int n = 0; n < 2400; ++n)
        file += row(n) + (n == 2201                ? ",\"合并发货\n" + row(2300) + ",\"\n"
                          : n < 2200 && n % 2 == 1 ? ",\"周末不收\n放门卫\"\n"
                                                   : ",\n");
    EXPECT_FALSE(NamedIn(file).first.has_value());
}

TEST(DelimitedText, AStrayQuoteAtTheEndOfACellOverLinesIsAskedAbout) {
    // Order 5's address over two lines, its closing quote as typed; every other field unquoted,
    // or another address over lines before it or after it.
    const std::string wellFormed = "\"浙江省杭州市\r\n文三路9号\"";
    const std::string doubled = "\"浙江省杭州市\r\n科技园路2号\"\"", spaced = "\"浙江省杭州市\r\n科技园路2号\" ";
    const struct {
        const char* what;
        std::string address;
        std::map<int, std::string> phones;
        std::map<int, std::string> others;
        bool named;
        // Records the question says the file gives with the quote read as typed: the header and
        // twelve orders, whichever quote closes the cell.
        std::ptrdiff_t records = 0;
        // The order named where a quote closes no cell: the one cut in two.
        std::string takenKey;
    } cases[] = {
        {"a doubled closing quote before a comma", doubled, {}, {}, true, 13, "T2024100005"},
        {"a closing quote, a space and a comma", spaced, {}, {}, true, 13, "T2024100005"},
        {"a doubled closing quote, a landline", doubled, {{5, "0571-88886666"}}, {}, true, 13, "T2024100005"},
        {"a doubled closing quote, a privacy number", doubled, {{5, "13800000005-1234"}}, {}, true, 13, "T2024100005"},
        {"a doubled closing quote after an address over lines",
         doubled,
         {},
         {{3, wellFormed}},
         true,
         13,
         "T2024100005"},
        {"a doubled closing quote before an address over lines", doubled, {}, {{9, wellFormed}}, true, 13},
        {"a closing quote and a space before an address over lines", spaced, {}, {{9, wellFormed}}, true, 13},
        {"a stray opening quote closed by an address over lines",
         "\"浙江省杭州市科技园路2号",
         {},
         {{9, wellFormed}},
         true,
         13,
         "T2024100006"},
        {"a stray opening quote closed by an address over three lines, one of commas",
         "\"浙江省杭州市科技园路2号",
         {},
         {{8, "\"浙江省杭州市\r\n,,,\r\n文三路8号\""}},
         true,
         13,
         "T2024100006"},
        {"an address over lines as written", "\"浙江省杭州市\r\n科技园路2号\"", {}, {{9, wellFormed}}, false},
        {"an address over lines ending in a typed quote, doubled",
         "\"浙江省杭州市\r\n科技园路2号\"\"\"",
         {},
         {{3, wellFormed}},
         false},
    };
    for (const auto& c : cases) {
        std::map<int, std::string> addresses = c.others;
        addresses[5] = c.address;
        const std::string file = TwelveOrders(c.phones, {}, false, addresses);
        qlk::sheet::WholeText text(file);
        DelimitedReader reader(text, {});
        std::size_t records = 0;
        for (DelimitedRecord record; reader.Next(record);) ++records;
        ASSERT_EQ(reader.FirstCellOverLines().has_value(), c.named) << c.what;
        if (!c.named) continue;
        const auto& first = *reader.FirstCellOverLines();
        EXPECT_EQ(first.record, 5u) << c.what;
        EXPECT_EQ(first.field, 3u) << c.what;
        EXPECT_EQ(static_cast<std::ptrdiff_t>(records) + reader.MoreRecordsByLines(), c.records) << c.what;
        if (!c.takenKey.empty()) {
            EXPECT_EQ(first.takenKey, c.takenKey) << c.what;
        }
    }
}

// A quote typed at the edge of a remark over lines: read as it stands it closes the cell on its
// first line (before a comma, or before a line break as a doubled quote's last) or no quote closes
// it, and the line after it is read as an order of its own; or, typed before a quantity, it closes
// at a later order's quantity and takes that order. Each is asked, counted and named by the order
// cut in two.
TEST(DelimitedText, AQuoteTypedAtACellsEdgeIsAskedAbout) {
    // Twelve orders of eight columns, a price after the remark; `lines` replaces orders' lines.
    const auto priced = [](const std::map<int, std::string>& lines) {
        std::string text = "訂單號,收件人,電話,地址,商品,數量,備註,單價\r\n";
        for (int n = 1; n <= 12; ++n) {
            const std::string i = std::to_string(n), two = std::string(2 - i.size(), '0') + i;
            text += lines.contains(n) ? lines.at(n)
                                      : "T20241000" + two + ",買家" + i + ",138000000" + two + ",台北市信義路" + i +
                                            "號,杯子," + std::to_string(1 + n % 3) + ",,9.5";
            text += "\r\n";
        }
        return text;
    };
    const std::string order5 = "T2024100005,買家5,13800000005,台北市信義路5號,杯子";
    // No order number or phone: only widths tell, the line a quote cut off no record's width
    // but its own.
    std::string unidentified = "收件人,地址,品名,数量,备注,单价\r\n";
    for (int n = 1; n <= 12; ++n)
        unidentified += "买家" + std::to_string(n) + ",浙江省杭州市文三路" + std::to_string(n) + "号,书,1," +
                        (n == 5 ? "\"老客户\",一\n周末不收货,二,三\"" : "") + ",9.5\r\n";
    const struct {
        const char* what;
        std::string text;
        std::size_t field;
        // Records the reading the question offers gives: the header and twelve orders.
        std::ptrdiff_t records = 13;
        std::string takenKey;
    } cases[] = {
        {"a quote typed in a remark over lines, before a comma",
         TwelveOrders({}, {{5, "\"老客户\",一\n周末不收货,二,三\""}}), 6, 13, "T2024100005"},
        {"a remark over lines holding a comma, its closing quote doubled",
         TwelveOrders({}, {{5, "\"到了打电话,一\n加急,二,三\"\""}}), 6, 13, "T2024100005"},
        {"a quote typed in a remark over lines, before a comma, in a file without identifiers", unidentified, 4},
        {"a typed quote at a line's end before a line opening with a phone",
         TwelveOrders({}, {{5, "\"请尽快发货\"\"\"\n18452428586,谢谢\""}}), 6},
        {"a quote typed before a quantity, closed at the next order's",
         priced({{5, order5 + ",\"2,請開發票,9.5"}, {6, "T2024100006,買家6,13800000006,台北市信義路6號,杯子,易碎\""}}),
         5, 13, "T2024100006"},
        {"a quote typed before a quantity, closed two orders on",
         priced({{5, order5 + ",\"2,請開發票,9.5"}, {7, "T2024100007,買家7,13800000007,台北市信義路7號,杯子,易碎\""}}),
         5, 13, "T2024100006"},
    };
    for (const auto& c : cases) {
        qlk::sheet::WholeText text(c.text);
        DelimitedReader reader(text, {});
        std::size_t records = 0;
        for (DelimitedRecord record; reader.Next(record);) ++records;
        EXPECT_TRUE(reader.FirstCellOverLines().has_value()) << c.what;
        if (!reader.FirstCellOverLines()) continue;
        const auto& first = *reader.FirstCellOverLines();
        EXPECT_EQ(first.record, 5u) << c.what;
        EXPECT_EQ(first.field, c.field) << c.what;
        EXPECT_EQ(static_cast<std::ptrdiff_t>(records) + reader.MoreRecordsByLines(), c.records) << c.what;
        if (!c.takenKey.empty()) {
            EXPECT_EQ(first.takenKey, c.takenKey) << c.what;
        }
    }
}

// Random order files as writers of six kinds write them: quoting every field or only where a
// field needs it, doubling the quotes in fields or not, quoting nothing, or as Excel does (each
// block of 16 rows as wide as its widest row), some leaving out a row's trailing empty fields. Some
// hold an order's goods lines under its head row with no number, recipient or phone of their own;
// some hold no identifier at all (order numbers of a few digits, no phone). Order numbers have
// letters of one kind or another or digits alone, and phones now and then an extension, a
// landline's dash or nothing; a remark may name another order by its number on a line of its
// own. Their fields hold quotes where sellers type them (a remark ending in one, an inch mark, a quote opening a goods
// name or a remark, an order number written ="T…"), and addresses and remarks over lines with
// commas, fewer on a line than a record has, now and then a line of only commas; now and then a
// quote typed just before a line break inside such a cell. Where the records hold identifiers, no
// file that loses an order to a cell over lines, or cuts one in two, is read without the
// question, and no file that reads as written is asked about; without them, few of either.
namespace generated {

enum class Writer {
    QuoteAll,
    QuoteAllDoublingNone,
    QuoteWhereNeeded,
    QuoteWhereNeededDoublingNone,
    QuoteNothing,
    // Excel's CSV: quotes where needed, doubled, and each block of 16 rows written as wide as its
    // widest row, the trailing empty fields past it left out.
    ExcelBlocks,
};

struct File {
    std::string text;
    Records rows;                   // the header first
    bool continuationRows = false;  // goods lines of an order under its head row, its number there only
    bool lineOfDelimiters = false;  // a cell holding a line of only delimiters
    // A quote typed before a line break in such a cell: its line of delimiters then makes fields
    // of nothing before the quote, which reads as the next field's opening.
    bool quoteBeforeLineOfDelimiters = false;
    bool identified = true;  // its order numbers or phones of six digits or more
};

std::string Replaced(std::string_view text, char from, std::string_view to) {
    std::string replaced;
    for (const char c : text) c == from ? replaced.append(to) : replaced.append(1, c);
    return replaced;
}

File Write(std::mt19937& random, Writer writer) {
    auto pick = [&](const std::vector<std::string>& pool) { return pool[random() % pool.size()]; };
    auto chance = [&](unsigned percent) { return random() % 100 < percent; };
    File file;
    // Some files hold no identifier: order numbers of a few digits and no phone.
    file.identified = !chance(25);
    const bool identified = file.identified;
    const std::vector<std::string> kinds = {"收件人", "电话", "地址", "品名", "数量", "备注", "买家留言"};
    std::vector<std::string> header = {"订单号"};
    const std::size_t width = 3 + random() % 6;
    while (header.size() < width) {
        const std::string& kind = kinds[random() % kinds.size()];
        if (identified || kind != "电话") header.push_back(kind);
    }
    std::shuffle(header.begin(), header.end(), random);
    file.rows.push_back(header);
    const unsigned quoteRate = random() % 12;  // per cent of goods and remarks holding a quote
    const bool overLines = writer != Writer::QuoteNothing && chance(70);
    const bool excelNumbers = chance(20);
    const bool trailingLeftOut = writer == Writer::ExcelBlocks || chance(40);
    // Order numbers with letters of one kind or another, or digits alone.
    const std::string numberPrefix = pick({"T2024", "JD2024", "2024101700"});
    // Now and then a phone of another shape: a privacy number's extension, a landline, none.
    const unsigned otherPhoneRate = chance(50) ? 15 : 0;
    file.continuationRows = chance(30);
    // A quote typed before a line break inside a quoted cell, in one row.
    bool quoteBeforeBreak = writer != Writer::QuoteNothing && chance(25);
    const std::string lineEnd = chance(50) ? "\r\n" : "\n";
    // Text over two or three lines, each with fewer commas than a record has delimiters.
    auto overLinesText = [&](const std::vector<std::string>& parts) {
        std::string text;
        const std::size_t lines = 2 + random() % 2;
        for (std::size_t line = 0; line < lines; ++line) {
            if (line > 0) text += '\n';
            const std::size_t commas = random() % (width - 1);
            if (chance(5)) {
                text += std::string(width - 1, ',');
                file.lineOfDelimiters = true;
                continue;
            }
            for (std::size_t part = 0; part <= commas; ++part) text += (part > 0 ? "," : "") + pick(parts);
        }
        return text;
    };
    // Excel's last row stands alone in its block of 16 now and then.
    const std::size_t orders =
        writer == Writer::ExcelBlocks && chance(50) ? 16 * (2 + random() % 3) : 20 + random() % 40;
    for (std::size_t n = 1, rows = 0; rows < orders; ++rows) {
        DelimitedRecord row;
        bool rowOverLines = false;  // one cell over lines a row at most
        // A goods line under the order's head row: no number, recipient, phone or address of its own.
        const bool continuation = file.continuationRows && rows > 0 && rows + 1 < orders && chance(25) &&
                                  std::find(header.begin(), header.end(), "品名") != header.end();
        if (!continuation) ++n;
        for (const std::string& kind : header) {
            std::string value;
            if (continuation && (kind == "订单号" || kind == "收件人" || kind == "电话" || kind == "地址")) {
            } else if (continuation && kind == "品名") {
                value = pick({"书", "T恤", "显示器27\"", "\"4K\"显示器", "笔"});
            } else if (kind == "订单号") {
                value = identified ? numberPrefix + std::to_string(100000 + n) : std::to_string(n);
                if (excelNumbers) value = "=\"" + value + "\"";
            } else if (kind == "收件人") {
                value = pick({"张三", "李四", "王五", "赵六", "Tom"});
            } else if (kind == "电话") {
                value = "138" + std::to_string(10000000 + random() % 89999999);
                if (chance(otherPhoneRate))
                    value = pick({value + "-" + std::to_string(1000 + random() % 9000),
                                  "0571-8888" + std::to_string(1000 + random() % 9000), ""});
            } else if (kind == "数量") {
                value = std::to_string(1 + random() % 9);
            } else if (kind == "地址" && overLines && !rowOverLines && chance(15)) {
                value = overLinesText({"浙江省杭州市西湖区", "文三路1号", "2单元", "302室", "北京市朝阳区"});
                rowOverLines = true;
            } else if (kind == "地址") {
                value =
                    pick({"浙江省杭州市西湖区文三路1号", "北京市朝阳区建国路88号", "上海市浦东新区世纪大道1号,B座"});
            } else if (chance(quoteRate)) {
                value = pick({"他说\"好\"", "急件\"", "\"急件", "显示器27\"", "\"4K\"显示器", "27\"，黑色", "\"T恤"});
            } else if (overLines && !rowOverLines && chance(10)) {
                value = overLinesText({"请尽快发货", "谢谢", "周末不收", "送货上门"});
                rowOverLines = true;
            } else if (identified && overLines && !rowOverLines && chance(5)) {
                // A remark naming another order by its number, on a line of its own.
                value = "与下面这单合并发货\n" + numberPrefix + std::to_string(100000 + n + 1);
                rowOverLines = true;
            } else {
                value = pick({"", "书", "送货上门", "T恤", "请尽快发货,谢谢", "笔"});
            }
            // A writer that quotes nothing has no way to write a comma or a line break in a field.
            if (writer == Writer::QuoteNothing)
                for (char& c : value)
                    if (c == ',' || c == '\n') c = ' ';
            row.push_back(value);
        }
        if (trailingLeftOut)
            while (row.size() > 1 && row.back().empty()) row.pop_back();
        file.rows.push_back(row);
    }
    if (writer == Writer::ExcelBlocks) {
        constexpr std::size_t kBlock = 16;
        for (std::size_t first = 0; first < file.rows.size(); first += kBlock) {
            const auto block = std::span(file.rows).subspan(first, std::min(kBlock, file.rows.size() - first));
            std::size_t widest = 0;
            for (const DelimitedRecord& row : block) widest = std::max(widest, row.size());
            for (DelimitedRecord& row : block) row.resize(widest);
        }
    }
    for (const DelimitedRecord& row : file.rows) {
        const std::size_t fields = row.size();
        std::vector<bool> quoted(fields);
        for (std::size_t column = 0; column < fields; ++column) {
            const std::string& value = row[column];
            bool doubled = false;
            switch (writer) {
            case Writer::QuoteAll: quoted[column] = doubled = true; break;
            case Writer::QuoteAllDoublingNone: quoted[column] = true; break;
            case Writer::QuoteWhereNeeded:
            case Writer::ExcelBlocks:
                quoted[column] = doubled = value.find_first_of(",\n\"") != std::string::npos;
                break;
            case Writer::QuoteWhereNeededDoublingNone:
                quoted[column] = value.find_first_of(",\n") != std::string::npos;
                break;
            case Writer::QuoteNothing: break;
            }
            std::string written = doubled ? Replaced(value, '"', "\"\"") : value;
            if (quoteBeforeBreak && quoted[column] && written.find('\n') != std::string::npos) {
                written.insert(written.find('\n'), "\"");
                file.quoteBeforeLineOfDelimiters =
                    written.find("\n" + std::string(header.size() - 1, ',')) != std::string::npos;
                quoteBeforeBreak = false;
            }
            if (lineEnd == "\r\n") written = Replaced(written, '\n', "\r\n");
            file.text += (column > 0 ? "," : "") + (quoted[column] ? "\"" + written + "\"" : written);
        }
        file.text += lineEnd;
    }
    return file;
}

}  // namespace generated

TEST(DelimitedText, GeneratedOrderFilesLoseNoOrderWithoutTheQuestionAndWellFormedOnesAreNotAsked) {
    using generated::Writer;
    std::mt19937 random(97);
    // Per file kind: with identifiers (order numbers, phones) or without.
    struct Counts {
        std::size_t files = 0, losing = 0, unasked = 0, wellFormed = 0, overLines = 0, needlesslyAsked = 0;
    } counts[2];
    std::size_t cut = 0, trailingLeftOut = 0, continuationRows = 0, linesOfDelimiters = 0, quoteBeforeDelimiters = 0;
    std::string firstMiss;
    for (const Writer writer : {Writer::QuoteAll, Writer::QuoteAllDoublingNone, Writer::QuoteWhereNeeded,
                                Writer::QuoteWhereNeededDoublingNone, Writer::QuoteNothing, Writer::ExcelBlocks}) {
        for (int round = 0; round < 400; ++round) {
            const generated::File file = generated::Write(random, writer);
            qlk::sheet::WholeText text(file.text, 1 + random() % 64);
            DelimitedReader reader(text, {});
            Records records;
            for (DelimitedRecord record; reader.Next(record);) records.push_back(record);
            const bool asked = reader.FirstCellOverLines().has_value();
            Counts& kind = counts[file.identified ? 0 : 1];
            ++kind.files;
            trailingLeftOut += std::any_of(file.rows.begin(), file.rows.end(), [&](const DelimitedRecord& row) {
                return row.size() < file.rows[0].size();
            });
            continuationRows += file.continuationRows;
            linesOfDelimiters += file.lineOfDelimiters;
            // Orders a cell over lines took, or an order a quote cut in two.
            const bool lost = file.rows.size() > records.size(), split = file.rows.size() < records.size();
            kind.losing += lost || split;
            cut += split;
            if ((lost || split) && !asked) {
                // A quote typed before a line break in a cell whose later line holds only delimiters:
                // the quote then opens a field that reads as a goods line's.
                if (file.quoteBeforeLineOfDelimiters) {
                    ++quoteBeforeDelimiters;
                    continue;
                }
                ++kind.unasked;
                if (firstMiss.empty() && file.identified)
                    firstMiss = std::string(lost ? "lost" : "cut") + " without the question:\n" + file.text;
            }
            if (records != file.rows) continue;
            ++kind.wellFormed;
            kind.overLines += std::any_of(records.begin(), records.end(), [](const DelimitedRecord& record) {
                return std::any_of(record.begin(), record.end(),
                                   [](const std::string& field) { return field.find('\n') != std::string::npos; });
            });
            if (asked) {
                ++kind.needlesslyAsked;
                if (firstMiss.empty() && file.identified) firstMiss = "asked of a well-formed file:\n" + file.text;
            }
        }
    }
    for (const Counts& kind : counts)
        std::cout << (&kind == counts ? "with identifiers: " : "without: ") << kind.files << " files, " << kind.losing
                  << " losing or cutting orders, " << kind.unasked << " of them not asked; " << kind.wellFormed
                  << " read as written, " << kind.overLines << " of them with cells over lines, "
                  << kind.needlesslyAsked << " asked\n";
    std::cout << quoteBeforeDelimiters << " not asked where a quote before a line break meets a line of delimiters\n";
    // Where the records hold identifiers, what the lines hold decides.
    EXPECT_EQ(counts[0].unasked, 0u) << firstMiss;
    EXPECT_EQ(counts[0].needlesslyAsked, 0u) << firstMiss;
    // Without them only widths tell, and where a writer leaves out trailing empty fields a cell's
    // lines may be as wide as its narrowest records: a few of each way.
    EXPECT_LE(counts[1].unasked * 20, counts[1].losing);
    EXPECT_LE(counts[1].needlesslyAsked * 5, counts[1].overLines);
    EXPECT_LE(quoteBeforeDelimiters, 8u);
    // The files hold every kind.
    EXPECT_GT(counts[0].losing, 300u);
    EXPECT_GT(counts[1].losing, 100u);
    EXPECT_GT(cut, 50u);
    EXPECT_GT(counts[0].overLines, 200u);
    EXPECT_GT(counts[1].overLines, 50u);
    EXPECT_GT(trailingLeftOut, 200u);
    EXPECT_GT(continuationRows, 200u);
    EXPECT_GT(linesOfDelimiters, 100u);
}

// Exports as writers write them: Python's csv module (CR LF after records, a cell's own line
// breaks as they are), LibreOffice (LF), Excel (CR LF, LF inside cells) and gnumeric quoting every
// field. A remark holding a pasted line of another order of the file, an order number cell listing
// two numbers, a remark naming an order or a number and a phone: their quoting explains the file,
// and none is asked about. A quote typed into a remark and another a line later take an order:
// asked, the order named and counted. A pasted line of an order the file lacks is asked about
// where nothing but its look tells it from a taken one: its cell's line breaks end records too, and
// its record's fields are not all quoted.
TEST(DelimitedText, AWellFormedExportIsExplainedByItsQuoting) {
    const struct Writer {
        const char* name;
        std::string recordEnd, cellBreak;
        bool quoteEvery;
    } writers[] = {
        {"Python csv", "\r\n", "\n", false},
        {"LibreOffice", "\n", "\n", false},
        {"Excel", "\r\n", "\n", false},
        {"gnumeric", "\n", "\n", true},
    };
    // Twelve orders; a cell given in `cells` by order and column. A cell opening with "\x01" is
    // written as typed, unquoted, as a careless hand writes it.
    const auto write = [](const Writer& writer, const std::map<std::pair<int, int>, std::string>& cells) {
        std::string text;
        for (int n = 0; n <= 12; ++n) {
            const std::string i = std::to_string(n);
            std::vector<std::string> row = {"订单号", "收件人", "电话", "地址", "品名", "数量", "备注"};
            if (n > 0)
                row = {"T2024100" + std::string(3 - i.size(), '0') + i,
                       "买家" + i,
                       "138000000" + std::string(2 - i.size(), '0') + i,
                       "浙江省杭州市文三路" + i + "号",
                       "书",
                       std::to_string(1 + n % 3),
                       n % 2 == 0 ? "送货上门" : ""};
            for (int column = 0; column < 7; ++column) {
                std::string value = cells.contains({n, column}) ? cells.at({n, column}) : row[column];
                if (value.starts_with('\x01')) {
                    text += value.substr(1);
                } else {
                    const bool quoted = writer.quoteEvery || value.find_first_of(",\"\n") != std::string::npos;
                    value = generated::Replaced(generated::Replaced(value, '"', "\"\""), '\n', writer.cellBreak);
                    text += quoted ? "\"" + value + "\"" : value;
                }
                text += column < 6 ? "," : writer.recordEnd;
            }
        }
        return text;
    };
    const std::string orderNine = "T2024100009,买家9,13800000009,浙江省杭州市文三路9号,书,1,";
    const struct {
        const char* what;
        std::map<std::pair<int, int>, std::string> cells;
        // Asked where the cell's line breaks end records too; the order named and the records
        // the question counts.
        bool askedByLines;
        std::string takenKey;
        std::ptrdiff_t records = 13;
    } cases[] = {
        {"a remark ending in a pasted line of another order", {{{5, 6}, "请合并发货\n" + orderNine}}, false},
        {"a remark opening with a pasted line of another order", {{{5, 6}, orderNine + "\n请合并发货"}}, false},
        {"a pasted line of another order between two lines of a remark",
         {{{5, 6}, "合并发货\n" + orderNine + "\n谢谢"}},
         false},
        {"a pasted line of an order the file lacks",
         {{{5, 6}, "请合并发货\nT2024100099,买家99,13800000099,浙江省杭州市文三路99号,书,1,急件"}},
         true,
         "T2024100099",
         14},
        {"an order number cell listing two numbers over lines", {{{5, 0}, "T2024100005\nT2024100055"}}, false},
        {"an order number cell listing two numbers", {{{5, 0}, "T2024100005,T2024100055"}}, false},
        {"a remark naming another order on a line of its own", {{{5, 6}, "与下面这单合并发货\nT2024100006"}}, false},
        {"a remark holding a number and a phone", {{{5, 6}, "合并发货\nT2024100006,13800000006"}}, false},
        {"a quote typed into a remark and another a line later",
         {{{5, 6}, "\x01\"急件"}, {{6, 6}, "\x01易碎\""}},
         true,
         "T2024100006"},
    };
    for (const Writer& writer : writers) {
        for (const auto& c : cases) {
            const std::string file = write(writer, c.cells);
            qlk::sheet::WholeText text(file);
            DelimitedReader reader(text, {});
            std::size_t records = 0;
            for (DelimitedRecord record; reader.Next(record);) ++records;
            const bool stray = c.cells.begin()->second.starts_with('\x01');
            const bool asked =
                c.askedByLines && (stray || (writer.recordEnd == writer.cellBreak && !writer.quoteEvery));
            ASSERT_EQ(reader.FirstCellOverLines().has_value(), asked) << writer.name << ": " << c.what;
            if (!asked) continue;
            EXPECT_EQ(reader.FirstCellOverLines()->takenKey, c.takenKey) << writer.name << ": " << c.what;
            EXPECT_EQ(static_cast<std::ptrdiff_t>(records) + reader.MoreRecordsByLines(), c.records)
                << writer.name << ": " << c.what;
        }
    }
}

}  // namespace
