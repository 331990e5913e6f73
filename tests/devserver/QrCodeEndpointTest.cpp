// devserver's QR image service: the page shows the decoded text's code where the program copies it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QUrl>

#include "Devserver.h"
#include "platform/net/IdHTTP.h"
#include "support/ProgramFolder.h"

namespace {

using devservertest::Devserver;

// Asks the QR service for a page, takes the embedded picture out of it and has the external reader
// zbarimg decode it, so the tests compare what a scanner would see with the text that was sent.
// Fetch splits the page into its alt text and its picture, and Decoded turns such a picture back
// into text.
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
    // The value runs from behind the marker to the next quote, and HTML escapes stay in it: the
    // first test expects &amp; here but a plain & from the barcode.
    result.alt = page.substr(alt, page.find('"', alt) - alt);
    const size_t data = page.find(dataOpen) + dataOpen.size();
    result.picture.loadFromData(
        QByteArray::fromBase64(QByteArray::fromStdString(page.substr(data, page.find('"', data) - data))));
    return result;
}

// What a barcode reader reads in `picture`; empty when it finds no code.
std::string Decoded(const QImage& picture) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    const QString file = QString::fromStdString(folder.File("qr.png").string());
    if (!picture.save(file)) return {};
    QProcess reader;
    reader.start("zbarimg", {"--quiet", "--raw", file});
    // False also covers a reader that could not be started. The second wait lets the killed
    // process end before the QProcess is destroyed, and the empty result then fails the caller's
    // comparison.
    if (!reader.waitForFinished()) {
        reader.kill();
        reader.waitForFinished();
        return {};
    }
    std::string text = reader.readAllStandardOutput().toStdString();
    // zbarimg ends its output with a newline that is not part of the code.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

TEST(QrCodeEndpoint, DrawsTheDecodedTextInTheSquareTheProgramCopies) {
    Devserver server({});
    // %26 and %23 keep & and # inside the text parameter; unescaped they would end it.
    const QrPage whole = Fetch(server, "http%3A%2F%2Fshop.example%2F%3Fa%3D1%26b%3D2%23top");
    EXPECT_EQ(whole.alt, "http://shop.example/?a=1&amp;b=2#top") << "\"&\" and \"#\" belong to the text";
    ASSERT_EQ(whole.picture.size(), QSize(85, 85));
    EXPECT_EQ(Decoded(whole.picture), "http://shop.example/?a=1&b=2#top");
    EXPECT_EQ(qGray(whole.picture.pixel(0, 0)), 255) << "a white quiet zone round the symbol";

    EXPECT_EQ(Decoded(Fetch(server, "http%3A%2F%2Fshop.example%2F%3Fa%3D1").picture), "http://shop.example/?a=1");
    EXPECT_EQ(Fetch(server, "").picture.size(), QSize(85, 85)) << "an empty text still gets a page";
}

TEST(QrCodeEndpoint, ASymbolTooWideForTheSquareIsDrawnWhole) {
    Devserver server({});
    // Starts at 28 characters and grows by ten until it reaches 608, too much for a symbol of 85
    // pixels.
    std::string text = "http://shop.example/item?id=";
    while (text.size() < 600) text += "0123456789";
    const QrPage page = Fetch(server, QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString());
    EXPECT_GT(page.picture.width(), 85);
    EXPECT_EQ(Decoded(page.picture), text);
}

}  // namespace
