// devserver's sandbox orders: the masked look-up and the goods pictures.
#include <gtest/gtest.h>

#include "Devserver.h"
#include "SandboxOrders.h"
#include "platform/net/IdHTTP.h"
#include "platform/text/Gbk.h"
#include "platform/vcl/Graphics.h"

namespace {

using devservertest::Devserver;

// Checks how the sandbox orders are found by a receiver's name or mobile number, and how a goods
// picture and its thumbnail are served. The fixture gives each test its own server and HTTP
// client. A look-up goes out in GBK and its reply comes back as UTF-8, so the tests can compare it
// with ordinary literals.
class OrderEndpoints : public ::testing::Test {
protected:
    std::string Lookup(const std::string& session, const std::string& key, const std::string& value) {
        return qlk::gbk::ToUtf8(http_.Post(server_.Origin() + "/qlkdata/qk/dquery.jsp",
                                           qlk::gbk::FromUtf8("sess=" + session +
                                                              "&argu=[{\"start_created\":\"2023-12-05 "
                                                              "17:00:00\",\"end_created\":\"2023-12-11 23:59:59\",\"" +
                                                              key + "\":\"" + value + "\"}]")));
    }
    Devserver server_{{}};
    TIdHTTP http_;
};

TEST_F(OrderEndpoints, TheMaskedLookUpFindsTheSandboxOrdersByTheirWholeValue) {
    const qlksandbox::Recipient buyer = qlksandbox::TaobaoRecipient(3);
    const std::string byName = Lookup("sandbox-taobao-session", "receiver_name", buyer.name);
    // The opening bracket in the searched text pins the order number as the first entry of the
    // list, not merely somewhere in the reply.
    EXPECT_NE(byName.find("\"string\":[\"" + qlksandbox::TaobaoTid(3) + "\""), std::string::npos) << byName;
    EXPECT_NE(byName.find("]}"), std::string::npos);
    EXPECT_NE(Lookup("sandbox-taobao-session", "receiver_mobile", buyer.mobile).find(qlksandbox::TaobaoTid(3)),
              std::string::npos);
    // substr counts bytes: a common Chinese character takes three in UTF-8, so this cut would not
    // split one.
    EXPECT_NE(Lookup("sandbox-taobao-session", "receiver_name", buyer.name.substr(0, 3)).find("\"string\":[]"),
              std::string::npos)
        << "no partial matches";
    // rfind with position 0 tests for a prefix: the reply to an unknown session must begin with
    // the error object.
    EXPECT_EQ(Lookup("other", "receiver_name", buyer.name).rfind("{\"error_response\"", 0), 0u);
}

TEST_F(OrderEndpoints, GoodsPicturesAndTheirThumbnailsAreServed) {
    const std::string picture = http_.Get(server_.Origin() + "/pic/goods-bag.jpg");
    const std::string thumbnail = http_.Get(server_.Origin() + "/pic/goods-bag.jpg_sum.jpg");
    TBitmap full, small;
    full.SetImage(QImage::fromData(QByteArray::fromStdString(picture)));
    small.SetImage(QImage::fromData(QByteArray::fromStdString(thumbnail)));
    // Different widths prove that the address ending in _sum.jpg gets a smaller picture and not
    // the full one again.
    EXPECT_EQ(full.Width(), 600);
    EXPECT_EQ(small.Width(), 160);
    EXPECT_THROW(http_.Get(server_.Origin() + "/pic/unknown.jpg"), EIdHTTPProtocolException);
}

}  // namespace
