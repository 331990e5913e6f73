// devserver's QR image service: the page shows the decoded text's code where the program copies it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include "Devserver.h"
#include "platform/net/IdHTTP.h"

namespace {

using devservertest::Devserver;

struct QrPage {
    std::string alt;
    QImage picture;
};

QrPage Fetch(const Devserver& server, const std::string& encodedText) {
    TIdHTTP http;
    const std::string page = http.Get(server.Origin() + "/api.php?w=120&text=" + encodedText);
    QrPage result;
    const std::string altOpen = "alt=\"", dataOpen = "base64,";
    const size_t alt = page.find(altOpen) + altOpen.size();
    result.alt = page.substr(alt, page.find('"', alt) - alt);
    const size_t data = page.find(dataOpen) + dataOpen.size();
    result.picture.loadFromData(
        QByteArray::fromBase64(QByteArray::fromStdString(page.substr(data, page.find('"', data) - data))));
    return result;
}

TEST(QrCodeEndpoint, DrawsTheDecodedTextInTheSquareTheProgramCopies) {
    Devserver server({});
    const QrPage whole = Fetch(server, "http%3A%2F%2Fshop.example%2F%3Fa%3D1%26b%3D2%23top");
    EXPECT_EQ(whole.alt, "http://shop.example/?a=1&amp;b=2#top") << "\"&\" and \"#\" belong to the text";
    ASSERT_EQ(whole.picture.size(), QSize(85, 85));
    int dark = 0;
    for (int y = 0; y < 85; ++y)
        for (int x = 0; x < 85; ++x) dark += qGray(whole.picture.pixel(x, y)) < 128;
    EXPECT_GT(dark, 85 * 85 / 5);
    EXPECT_EQ(qGray(whole.picture.pixel(0, 0)), 255) << "a white quiet zone round the symbol";

    const QrPage cut = Fetch(server, "http%3A%2F%2Fshop.example%2F%3Fa%3D1");
    EXPECT_NE(cut.picture, whole.picture);
    EXPECT_EQ(Fetch(server, "").picture.size(), QSize(85, 85)) << "an empty text still gets a page";
}

}  // namespace
