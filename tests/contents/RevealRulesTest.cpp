// The reveal's rules without the program: the way the current shop chooses, the stored
// ciphertexts, the decryption service's request and what the order grid's row shows of a reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contents/domain/MergedOrder.h"
#include "contents/domain/Reveal.h"
#include "platform/data/ADO.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlk::contents::Cipher;
using qlk::contents::RevealRoute;
using qlk::orders::FieldValues;

// The type of the selected shop decides, not where the order came from. TB needs both a tid and an
// oaid, PIN_DUO_DUO gives its route even without an oaid, and JD gives None although the order has
// one. An edited recipient gives None under either platform.
TEST(RevealRules, TheCurrentShopChoosesTheWay) {
    const struct {
        const char *tid, *oaid, *shopType;
        bool edited;
        RevealRoute route;
    } cases[] = {
        {"T1", "OAID", "TB", false, RevealRoute::Taobao},
        {"T1", "", "TB", false, RevealRoute::None},
        {"T1", "OAID", "PIN_DUO_DUO", false, RevealRoute::Pinduoduo},
        {"T1", "", "PIN_DUO_DUO", false, RevealRoute::Pinduoduo},
        {"T1", "OAID", "JD", false, RevealRoute::None},
        {"", "OAID", "TB", false, RevealRoute::None},
        // The seller's own recipient is shown as it is.
        {"T1", "OAID", "TB", true, RevealRoute::None},
        {"T1", "", "PIN_DUO_DUO", true, RevealRoute::None},
    };
    // The inputs are streamed after the check because the loop gives failures of different rows
    // the same line.
    for (const auto& c : cases)
        EXPECT_EQ(qlk::contents::ChooseRevealRoute(c.tid, c.oaid, c.shopType, c.edited), c.route)
            << c.tid << "/" << c.oaid << "/" << c.shopType << "/" << c.edited;
}

// Each ciphertext is looked up in recent by tid: the name in tname, the phone in phon, the address
// in addr. The column addrs counts only when addr is empty, so P1 yields ~addrs~, while P2, which
// fills both, yields ~addr~.
TEST(RevealRules, TheStoredCiphertextsAndTheAddressFallsBackToItsSecondColumn) {
    qlktest::ProgramFolder folder;
    qlktest::Execute(folder.OrderDb(),
                     "insert into recent (tid, tname, phon, addr, addrs) values "
                     "('P1', '~name+1~', '~phone~', '', '~addrs~'), ('P2', '', '', '~addr~', '~addrs2~')");
    TADOConnection orders;
    orders.SetConnectionString(folder.OrderDb().string());
    orders.Open();
    EXPECT_EQ(qlk::contents::StoredCipher(orders, Cipher::Name, "P1"), "~name+1~");
    EXPECT_EQ(qlk::contents::StoredCipher(orders, Cipher::Phone, "P1"), "~phone~");
    EXPECT_EQ(qlk::contents::StoredCipher(orders, Cipher::Address, "P1"), "~addrs~");
    EXPECT_EQ(qlk::contents::StoredCipher(orders, Cipher::Address, "P2"), "~addr~");
    // An order without a row in recent gives an empty text instead of an error, so callers can
    // treat it like an empty column.
    EXPECT_EQ(qlk::contents::StoredCipher(orders, Cipher::Name, "nosuch"), "");
}

// The kind of text shows only in the last part of the path; the body has the same three fields for
// each kind. A bare plus in form data reads as a space, which would spoil the ciphertext, so ~a+b~
// travels as ~a%2Bb~.
TEST(RevealRules, TheDecryptionRequestNamesItsKindAndKeepsThePlusOfTheCiphertext) {
    const auto request = qlk::contents::PinduoduoRevealRequest("host:1", Cipher::Address, "token", "P1", "~a+b~");
    EXPECT_EQ(request.url, "http://host:1/pdd/control/decrypt/v1/receiverAddress/");
    EXPECT_EQ(request.body, "sess=token&order=P1&cryp=~a%2Bb~");
    EXPECT_EQ(qlk::contents::PinduoduoRevealRequest("h", Cipher::Name, "", "", "").url,
              "http://h/pdd/control/decrypt/v1/receiverName/");
    EXPECT_EQ(qlk::contents::PinduoduoRevealRequest("h", Cipher::Phone, "", "", "").url,
              "http://h/pdd/control/decrypt/v1/receiverPhone/");
}

using GridTexts = std::vector<std::pair<std::string, std::string>>;

// Turns the values into plain text pairs so that one comparison covers the fields, their order and
// their contents. A field the reply leaves alone must be missing from the list; an empty text in
// its place would fail the test.
GridTexts GridTextsOf(const FieldValues& values) {
    GridTexts texts;
    for (const auto& [field, value] : values) texts.emplace_back(field, value.ToString());
    return texts;
}

TEST(RevealRules, TheGridRowShowsWhatAReplyCarries) {
    // The address is put together from region, town and detail, here 广东省深圳市南山区 + 粤海街道 + 科技园1号.
    // Landline and mobile share the one phone field, with a space between them.
    EXPECT_EQ(
        GridTextsOf(*qlk::contents::TaobaoGridValues(
            R"({"name":"王五","address_detail":"科技园1号","phone":"0755-1","mobile":"13800000005"})",
            "广东省深圳市南山区", "粤海街道")),
        (GridTexts{{"姓名", "王五"}, {"地址", "广东省深圳市南山区粤海街道科技园1号"}, {"电话", "0755-1 13800000005"}}));
    // With a mobile alone the phone field gets no leading space, and the address is left out of
    // the list so that the row keeps its mask.
    EXPECT_EQ(GridTextsOf(*qlk::contents::TaobaoGridValues(R"({"name":"王五","mobile":"13800000005"})", "省", "街")),
              (GridTexts{{"姓名", "王五"}, {"电话", "13800000005"}}))
        << "without a detail the address stays";
    // A declined reply gives no list at all, which differs from an empty one; the result has to be
    // tested before it is dereferenced.
    EXPECT_FALSE(qlk::contents::TaobaoGridValues(R"({"error":"declined"})", "省", "街")) << "declined";
    // A Pinduoduo answer holds one decrypted text, so one field comes back for each kind. The
    // region goes in front of an address only; the name and phone checks below pass one too and it
    // must not show up.
    EXPECT_EQ(GridTextsOf(qlk::contents::PinduoduoGridValues(Cipher::Address, "科技园1号", "广东省深圳市南山区")),
              (GridTexts{{"地址", "广东省深圳市南山区科技园1号"}}));
    EXPECT_EQ(GridTextsOf(qlk::contents::PinduoduoGridValues(Cipher::Phone, "13800000005", "省")),
              (GridTexts{{"电话", "13800000005"}}));
    EXPECT_EQ(GridTextsOf(qlk::contents::PinduoduoGridValues(Cipher::Name, "王五", "省")),
              (GridTexts{{"姓名", "王五"}}));
}

}  // namespace

namespace {

using qlk::contents::MaskedText;
using qlk::contents::RecipientPart;

// A text a platform masked, or one a seller, buyer or import wrote, as each writes it.
struct Sample {
    std::string text;
    // The part is handed to the judge with the text, because stars mean different things by field:
    // 王** is a masked name, while 3号楼** at the end of an address is the writer's own.
    RecipientPart part;
    bool masked;
};

// Combines short lists into labelled samples, so a new surname or street is tried with each
// ending. The six surnames alone give 18 masks (three runs of stars each) and 30 real names (five
// given names each).
std::vector<Sample> MaskSamples() {
    std::vector<Sample> samples;
    const std::vector<std::string> surnames = {"王", "张", "欧阳", "司马", "李", "Li"};
    const std::vector<std::string> given = {"五", "小洋", "文静", "娜娜", "Wei"};
    for (const std::string& surname : surnames) {
        for (const char* stars : {"*", "**", "***"}) samples.push_back({surname + stars, RecipientPart::Name, true});
        for (const std::string& name : given) samples.push_back({surname + name, RecipientPart::Name, false});
    }
    // The platform may keep a name's last character too, or hide it whole.
    for (const char* name : {"王*五", "张*静", "**五", "**"}) samples.push_back({name, RecipientPart::Name, true});
    for (const char* mobile : {"13800000001", "19912348475", "15838512571"}) {
        const std::string m = mobile;
        samples.push_back({m, RecipientPart::Phone, false});
        // Hides the middle four digits: 13800000001 becomes 138****0001. The same number with
        // spaces, 138 0000 0001, has to count as real.
        samples.push_back({m.substr(0, 3) + "****" + m.substr(7), RecipientPart::Phone, true});
        samples.push_back({m.substr(0, 3) + " " + m.substr(3, 4) + " " + m.substr(7), RecipientPart::Phone, false});
    }
    for (const char* landline : {"0755-12345678", "0571-88889999"}) {
        const std::string l = landline;
        samples.push_back({l, RecipientPart::Phone, false});
        samples.push_back({l + "*123", RecipientPart::Phone, false});  // an extension
        // Keeps the area code with its dash and the last four digits: 0755-12345678 becomes
        // 0755-****5678. The next sample drops the last digits as well.
        samples.push_back({l.substr(0, 5) + "****" + l.substr(l.size() - 4), RecipientPart::Phone, true});
        samples.push_back({l.substr(0, 5) + "****", RecipientPart::Phone, true});
    }
    const std::vector<std::string> streets = {"文化路", "青年路", "中山路", "粤海街道", "广东省深圳市南山区"};
    for (const std::string& street : streets) {
        for (const char* stars : {"***", "****", "******"})
            samples.push_back({street + stars, RecipientPart::Address, true});
        // One or two stars occur in addresses people write, even at the very end as in 3号楼**. The
        // masks above end in a run of at least three, and that is what separates the two groups.
        for (const char* own : {"18号", "3号楼*", "3号楼**", "A**座5层", "2*3室", "*号楼", "5栋*2单元"})
            samples.push_back({street + own, RecipientPart::Address, false});
    }
    samples.push_back({"****", RecipientPart::Address, true});
    return samples;
}

// Goes through the whole list without stopping at the first wrong verdict, so one run names each
// misjudged text. The two counters keep the directions apart, since loosening the rule to cure one
// kind of error tends to cause the other.
TEST(MaskedTexts, ToldByThePlatformsShapeNotByOneAsterisk) {
    int missed = 0, refused = 0;
    for (const Sample& s : MaskSamples()) {
        const bool judged = MaskedText(s.text, s.part);
        if (judged == s.masked) continue;
        (s.masked ? missed : refused) += 1;
        ADD_FAILURE() << "\"" << s.text << "\" " << (s.masked ? "is a mask" : "is the writer's own text");
    }
    EXPECT_EQ(missed, 0) << "masks taken for text";
    EXPECT_EQ(refused, 0) << "texts taken for masks";
}

}  // namespace
