// Recognition of pasted recipient texts against the installed region tables and surname list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "entry/domain/Recognition.h"
#include "platform/data/ADO.h"
#include "platform/text/Gbk.h"
#include "support/ProgramFolder.h"

namespace {

using qlk::entry::RecipientFields;
using qlk::gbk::FromUtf8;
using qlk::gbk::ToUtf8;

// Reads the bytes unchanged, without any translation of line ends. A file that cannot be opened
// gives an empty string, which the recognizer reports as a missing surname list.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tables and the list as the installer leaves them, read once for the whole suite.
class Recognition : public ::testing::Test {
protected:
    // The folder and both connections end with this method while the tables stay in use, so the
    // loaded tables must not depend on them.
    static void SetUpTestSuite() {
        qlktest::ProgramFolder folder;
        TADOConnection orders, archive;
        orders.SetConnectionString(folder.OrderDb().string());
        orders.Open();
        archive.SetConnectionString(folder.BackupDb().string());
        archive.Open();
        regions_ = new qlk::entry::RegionTables(qlk::entry::LoadRegionTables(orders, archive));
        surnames_ = new std::string(ReadFile(folder.File("nav.dc")));
    }
    // Frees what the set-up allocated, once after the last test of the suite.
    static void TearDownTestSuite() {
        delete regions_;
        delete surnames_;
    }

    // The fields in UTF-8 as the form shows them after 识别: recognition, then the region check.
    struct Seen {
        std::vector<std::string> fields;  // province, city, district, street, detail, name, mobile, landline
        std::vector<std::string> sender;  // name, phone
        std::vector<std::string> messages;
        qlk::entry::RecognitionState state;
        bool surnamesMissing = false;
    };
    // The text goes in twice, as the text to recognise and as the content of the paste box on
    // which recognition may restart. Turning check off shows the fields before the region check
    // changes them, and an empty surname list stands for a missing file.
    static Seen Recognise(const std::string& text, bool check = true, const std::string& surnames = *surnames_) {
        const qlk::entry::Recognizer recognizer(*regions_, surnames);
        RecipientFields f;
        Seen seen;
        seen.surnamesMissing = recognizer.Recognize(FromUtf8(text), FromUtf8(text), f, seen.state).surnamesMissing;
        if (check)
            for (const std::string& message : qlk::entry::CheckRegion(*regions_, f)) seen.messages.push_back(message);
        for (const std::string* field :
             {&f.province, &f.city, &f.district, &f.street, &f.detail, &f.name, &f.mobile, &f.landline})
            seen.fields.push_back(ToUtf8(*field));
        seen.sender = {ToUtf8(f.senderName), ToUtf8(f.senderPhone)};
        return seen;
    }

    static qlk::entry::RegionTables* regions_;
    static std::string* surnames_;
};
qlk::entry::RegionTables* Recognition::regions_ = nullptr;
std::string* Recognition::surnames_ = nullptr;

// Reading up to each tab loses an empty last column: "a\tb\t" would give two parts. The extra part
// added at the end makes it three, so a row without messages still has its 12 columns.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, '\t')) parts.push_back(part);
    if (!line.empty() && line.back() == '\t') parts.emplace_back();
    return parts;
}

// A backslash followed by n in the table stands for a line break inside a text. The loop ends
// because the inserted CR LF contains no backslash to find again.
std::string WithLineBreaks(std::string text) {
    for (std::size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, "\r\n");
    return text;
}

TEST_F(Recognition, PastedTextsBecomeTheirFields) {
    // The table lies beside this source file and is found through the path the compiler was given,
    // so the tests need the source folder at run time.
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "pasted-texts.tsv");
    ASSERT_TRUE(in);
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        ++rows;
        std::vector<std::string> expected = SplitTabs(line);
        // The columns are the pasted text, eight recipient fields, the sender's name and phone,
        // and the messages joined by "|". The ranges below cut them at 1, 9 and 11.
        ASSERT_EQ(expected.size(), 12u) << line;
        const std::string text = WithLineBreaks(expected[0]);
        const Seen seen = Recognise(text);
        EXPECT_EQ(seen.fields, std::vector<std::string>(expected.begin() + 1, expected.begin() + 9)) << text;
        EXPECT_EQ(seen.sender, std::vector<std::string>(expected.begin() + 9, expected.begin() + 11)) << text;
        std::string messages;
        for (const std::string& m : seen.messages) messages += (messages.empty() ? "" : "|") + m;
        EXPECT_EQ(messages, expected[11]) << text;
    }
    // Without this check a table that lost its rows would pass, as the loop would then compare
    // nothing.
    EXPECT_GT(rows, 30);
}

TEST_F(Recognition, ByteRulesOfTheRoutines) {
    using namespace qlk::entry::bytes;
    // A start below 1 keeps the count for a substring and shortens a range.
    EXPECT_EQ(Substring("abcdef", -2, 3), "abc");
    // Positions count from 1. A count or an end beyond the text is cut off at its end, and a start
    // beyond it gives an empty text.
    EXPECT_EQ(Substring("abcdef", 5, 9), "ef");
    EXPECT_EQ(Substring("abcdef", 7, 1), "");
    EXPECT_EQ(Substring("abcdef", 2, 0), "");
    EXPECT_EQ(Range("abcdef", -1, 2), "ab");
    // An end before the start gives an empty text and does not swap the two.
    EXPECT_EQ(Range("abcdef", 3, 2), "");
    EXPECT_EQ(Range("abcdef", 5, 99), "ef");
    // Control characters such as \x01 are trimmed like spaces, while the space inside the text
    // stays.
    EXPECT_EQ(qlk::entry::bytes::Trim(" \r\n\tab c\x01 "), "ab c");
    // Finds and removals start only on a character: the trail byte of 号 (BA C5) and the lead byte
    // of 澳 (B0 C4) hold C5 B0, which is 诺's lead byte and another character's trail.
    const std::string gbk = FromUtf8("号澳");
    EXPECT_EQ(RemoveFirst(gbk + "ab", "\xC5\xB0"), gbk + "ab");
    // Removal stops after the first match, so the second pair of hyphens is kept.
    EXPECT_EQ(RemoveFirst("a--b--", "--"), "ab--");
    EXPECT_EQ(qlk::gbk::ReplaceAll("a   b", "  ", " "), "a  b") << "one pass, left to right";
    // Spaces and hyphens go only where the digits make up a mobile number of 11 digits. With 12
    // digits, as in 138 1234 56789 or 2138 1234 5678, the text stays as it is, and so does a
    // landline. A leading 86 is dropped, but not when it is the end of a longer number such as
    // 5086.
    const std::string joined[][2] = {
        {"张三 138 1234 5678", "张三 13812345678"}, {"138-1234-5678号", "13812345678号"},
        {"+8613812345678", "13812345678"},          {"+86 13812345678", "13812345678"},
        {"86-13812345678", "13812345678"},          {"13812345678 13987654321", "13812345678 13987654321"},
        {"0571-8888 6666", "0571-8888 6666"},       {"138 1234 56789", "138 1234 56789"},
        {"2138 1234 5678", "2138 1234 5678"},       {"5086-13812345678", "5086-13812345678"},
    };
    for (const auto& [text, expected] : joined) EXPECT_EQ(JoinMobiles(text), expected) << text;
}

TEST_F(Recognition, NamesInAWindowByTheSurnameList) {
    const qlk::entry::Recognizer recognizer(*regions_, *surnames_);
    // The name is looked for towards the end of the window: 区文三路一号张三， gives 张三 without the comma,
    // and 欧阳 is taken as a surname of two characters. Where no surname is found, the last two
    // characters may still be returned, as 某某 in the last row.
    const char* cases[][2] = {
        {"区文三路一号张三，", "张三"},
        {"收件人张三，", ""},
        {"ab/张三", "张三"},
        {"阳区建国路欧阳娜娜", "欧阳娜娜"},
        {"西湖区三墩镇王小明", "王小明"},
        {"大楼某某公司王小明", "王小明"},
        {"西湖区某某路2号3室", "路2号3室"},
        {"文三路一号代收张三", "张三"},
        {"abcdefghij某某室张", "张"},
        {"abcdefghij某某小张", "小张"},
        {"abcdefghij某某某某", "某某"},
    };
    for (const auto& [window, name] : cases) {
        // A new state and outcome for each window keep one case from influencing the next.
        qlk::entry::RecognitionState state;
        qlk::entry::RecognitionOutcome outcome;
        EXPECT_EQ(ToUtf8(recognizer.RecognizeName(FromUtf8(window), state, outcome)), name) << window;
        EXPECT_FALSE(outcome.surnamesMissing);
    }
    // Without the list: no name, the want said once by the form.
    const qlk::entry::Recognizer without(*regions_, "");
    qlk::entry::RecognitionState state;
    qlk::entry::RecognitionOutcome outcome;
    EXPECT_EQ(without.RecognizeName(FromUtf8("西湖区三墩镇王小明"), state, outcome), "");
    EXPECT_TRUE(outcome.surnamesMissing);
    // The same lack seen through a whole recognition: the name stays empty, but the address is
    // still split, because that part works from the region tables.
    const Seen seen = Recognise("广东广州市天河区体育西路1号张三13812345678", true, "");
    EXPECT_TRUE(seen.surnamesMissing);
    EXPECT_EQ(seen.fields[5], "") << "the name is left as it was";
    EXPECT_EQ(seen.fields[2], "天河区") << "the address is still split";
}

TEST_F(Recognition, AddressesSplitByTheirLevels) {
    const qlk::entry::Recognizer recognizer(*regions_, *surnames_);
    // A municipality fills both province and city, whether it is written once or twice. A missing
    // city is looked up from the county, 安吉县 giving 湖州市, and 杭州 is completed to 杭州市. Without a
    // province at the front, as in the last row, nothing is split off and the whole text stays in
    // the detail.
    const struct {
        const char* text;
        std::vector<std::string> fields;  // province, city, district, street, detail
    } cases[] = {
        {"北京市朝阳区建国路1号", {"北京市", "北京市", "朝阳区", "", "建国路1号"}},
        {"北京市北京市朝阳区建国路1号", {"北京市", "北京市", "朝阳区", "", "建国路1号"}},
        {"浙江省安吉县递铺镇人民市场1号", {"浙江省", "湖州市", "安吉县", "递铺镇", "人民市场1号"}},
        {"内蒙古自治区锡林郭勒盟锡林浩特市某路1号", {"内蒙古自治区", "锡林郭勒盟", "锡林浩特市", "", "某路1号"}},
        {"浙江省杭州市西湖区某县路1号", {"浙江省", "杭州市", "西湖区", "", "某县路1号"}},
        {"浙江省杭州市某某区文三路1号", {"浙江省", "杭州市", "", "", "某某区文三路1号"}},
        {"浙江省杭州西湖区文三路1号", {"浙江省", "杭州市", "西湖区", "", "文三路1号"}},
        {"浙江省杭州西湖区三墩镇文三路1号", {"浙江省", "杭州市", "西湖区", "三墩镇", "文三路1号"}},
        {"杭州西湖区文三路1号", {"", "", "", "", "杭州西湖区文三路1号"}},
    };
    for (const auto& c : cases) {
        RecipientFields f;
        qlk::entry::RecognitionState state;
        qlk::entry::RecognitionOutcome outcome;
        recognizer.SplitAddress(FromUtf8(c.text), FromUtf8(c.text), f, state, outcome);
        EXPECT_EQ((std::vector<std::string>{ToUtf8(f.province), ToUtf8(f.city), ToUtf8(f.district), ToUtf8(f.street),
                                            ToUtf8(f.detail)}),
                  c.fields)
            << c.text;
        // These addresses are settled in one pass, without a restart on the paste box.
        EXPECT_EQ(state.depth, 0) << c.text;
    }
    // A city no look-up finds restarts recognition on the paste box, four times at most.
    // A province the table does not know: every recognition restarts on the paste box, four times.
    const Seen seen = Recognise("abc某某市某某地方1号张三13812345678", false);
    // The count stands one above the number of restarts: four are carried out, and the fifth
    // increase is the one that ends them.
    EXPECT_EQ(seen.state.depth, 5);
    EXPECT_EQ(seen.fields,
              (std::vector<std::string>{"abc某某市", "", "", "", "某某地方1号", "张三", "13812345678", ""}));
    RecipientFields f;
    f.name = FromUtf8("张三");
    qlk::entry::RecognitionState state;
    // With four restarts already counted, this split may raise the count to 5 but must not
    // recognise again. The paste box text names 李四, so another recognition would show by replacing
    // 张三.
    state.depth = 4;
    qlk::entry::RecognitionOutcome outcome;
    recognizer.SplitAddress(FromUtf8("浙江省某某地方1号"), FromUtf8("浙江省某某地方1号李四13812345678"), f, state,
                            outcome);
    EXPECT_EQ(state.depth, 5);
    EXPECT_EQ(ToUtf8(f.name), "张三") << "no fifth recognition";
}

TEST_F(Recognition, TheRegionCheckCorrectsAndNames) {
    // The district is the strongest hint: 西湖区 corrects 宁波市 to 杭州市, and with a fitting city it also
    // corrects the province. 鼓楼区 exists in more than one city of 江苏省, so it cannot decide, and a
    // message is given without a correction. An empty city is filled in silently. A district may
    // also be taken from the front of the street or the detail, 西湖街道 becoming 西湖 and 街道.
    const struct {
        std::vector<std::string> in;   // province, city, district, street, detail
        std::vector<std::string> out;  // the same after the check
        std::vector<std::string> messages;
    } cases[] = {
        {{"浙江省", "宁波市", "西湖区", "", "文三路1号"},
         {"浙江省", "杭州市", "西湖区", "", "文三路1号"},
         {"城市录入有误，将自动纠错，请核实！"}},
        {{"浙江省", "", "西湖区", "", "文三路1号"}, {"浙江省", "杭州市", "西湖区", "", "文三路1号"}, {}},
        {{"江苏省", "苏州市", "鼓楼区", "", "1号"},
         {"江苏省", "苏州市", "鼓楼区", "", "1号"},
         {"城市录入有误，请核实！"}},
        {{"江苏省", "南京市", "鼓楼区", "", "1号"}, {"江苏省", "南京市", "鼓楼区", "", "1号"}, {}},
        {{"浙江省", "", "", "", "文三路1号"}, {"浙江省", "", "", "", ""}, {"地址录入有误，请核实是否有错别字！"}},
        {{"浙江省", "杭州市", "", "西湖街道", "1号"}, {"浙江省", "杭州市", "西湖", "街道", "1号"}, {}},
        {{"浙江省", "杭州市", "", "", "西湖1号"}, {"浙江省", "杭州市", "西湖", "", "1号"}, {}},
        {{"云南省", "", "德宏芒市", "", "1号"}, {"云南省", "德宏", "芒市", "", "1号"}, {}},
        {{"浙江省", "", "杭州西湖区", "", "1号"}, {"浙江省", "杭州", "西湖区", "", "1号"}, {}},
        {{"江苏省", "杭州市", "西湖区", "", "1号"}, {"浙江省", "杭州市", "西湖区", "", "1号"}, {}},
        {{"浙江省", "杭州市", "某某区", "", "1号"},
         {"浙江省", "杭州市", "某某区", "", "1号"},
         {"省份、城市或区县录入有误！"}},
        {{"浙江省", "某某市", "", "", "文三路1号"}, {"浙江省", "某某市", "", "", "文三路1号"}, {"城市录入有误！"}},
        {{"江苏省", "杭州市", "", "", "文三路1号"},
         {"江苏省", "杭州市", "", "", "文三路1号"},
         {"省份或城市录入有误！"}},
        {{"北京市", "天津市", "", "", "和平区1号"}, {"北京市", "天津市", "和平区", "", "1号"}, {}},
    };
    for (const auto& c : cases) {
        RecipientFields f;
        // The pointers tie the five columns of a case to the fields in the same order, so every
        // case has to list exactly these five, with empty texts where nothing is entered.
        std::string* fields[] = {&f.province, &f.city, &f.district, &f.street, &f.detail};
        for (int i = 0; i < 5; ++i) *fields[i] = FromUtf8(c.in[i]);
        // The check changes the fields in place and returns only its messages, so the corrected
        // region is read from f afterwards.
        const std::vector<std::string> messages = qlk::entry::CheckRegion(*regions_, f);
        std::vector<std::string> out;
        for (std::string* field : fields) out.push_back(ToUtf8(*field));
        EXPECT_EQ(out, c.out) << c.in[0] << c.in[1] << c.in[2];
        EXPECT_EQ(messages, c.messages) << c.in[0] << c.in[1] << c.in[2];
    }
}

}  // namespace
