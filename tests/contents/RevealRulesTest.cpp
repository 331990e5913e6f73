// The reveal's rules without the program: the way the current shop chooses, the stored
// ciphertexts, the decryption service's request and what the order grid's row shows of a reply.
#include <gtest/gtest.h>

#include "contents/domain/Reveal.h"
#include "platform/data/ADO.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlk::contents::Cipher;
using qlk::contents::RevealRoute;
using qlk::orders::FieldValues;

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
    for (const auto& c : cases)
        EXPECT_EQ(qlk::contents::ChooseRevealRoute(c.tid, c.oaid, c.shopType, c.edited), c.route)
            << c.tid << "/" << c.oaid << "/" << c.shopType << "/" << c.edited;
}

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
    EXPECT_EQ(qlk::contents::StoredCipher(orders, Cipher::Name, "nosuch"), "");
}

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

GridTexts GridTextsOf(const FieldValues& values) {
    GridTexts texts;
    for (const auto& [field, value] : values) texts.emplace_back(field, value.ToString());
    return texts;
}

TEST(RevealRules, TheGridRowShowsWhatAReplyCarries) {
    EXPECT_EQ(
        GridTextsOf(*qlk::contents::TaobaoGridValues(
            R"({"name":"王五","address_detail":"科技园1号","phone":"0755-1","mobile":"13800000005"})",
            "广东省深圳市南山区", "粤海街道")),
        (GridTexts{{"姓名", "王五"}, {"地址", "广东省深圳市南山区粤海街道科技园1号"}, {"电话", "0755-1 13800000005"}}));
    EXPECT_EQ(GridTextsOf(*qlk::contents::TaobaoGridValues(R"({"name":"王五","mobile":"13800000005"})", "省", "街")),
              (GridTexts{{"姓名", "王五"}, {"电话", "13800000005"}}))
        << "without a detail the address stays";
    EXPECT_FALSE(qlk::contents::TaobaoGridValues(R"({"error":"declined"})", "省", "街")) << "declined";
    EXPECT_EQ(GridTextsOf(qlk::contents::PinduoduoGridValues(Cipher::Address, "科技园1号", "广东省深圳市南山区")),
              (GridTexts{{"地址", "广东省深圳市南山区科技园1号"}}));
    EXPECT_EQ(GridTextsOf(qlk::contents::PinduoduoGridValues(Cipher::Phone, "13800000005", "省")),
              (GridTexts{{"电话", "13800000005"}}));
    EXPECT_EQ(GridTextsOf(qlk::contents::PinduoduoGridValues(Cipher::Name, "王五", "省")),
              (GridTexts{{"姓名", "王五"}}));
}

}  // namespace
