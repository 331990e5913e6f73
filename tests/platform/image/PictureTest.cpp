// Pictures through Qt's reader: what decodes, and the damaged, cut-off and oversized files that
// must give the picture error instead of a crash, an allocation failure or half a picture.
#include "platform/image/Picture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QImageWriter>

#include <cstdint>
#include <fstream>

#include "platform/vcl/Graphics.h"
#include "support/LogCapture.h"
#include "support/ProgramFolder.h"

namespace {

using qlk::image::DecodePicture;
using qlk::image::PictureError;

// Writes the image to memory and returns the file's bytes. The high quality keeps JPEG losses
// within the tolerance the tests allow; a failed write is reported here, but the bytes are
// returned all the same.
std::string Encoded(const QImage& image, const char* format, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes.toStdString();
}

// Left half red, right half blue. The edge at x=16 lies on a border of JPEG's 8-pixel blocks, so
// no block mixes the colours.
QImage TwoColours() {
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 40));
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x) image.setPixel(x, y, qRgb(20, 60, 220));
    return image;
}

// Most significant byte first, as PNG and JPEG store numbers: 30000 is 0x7530 and gives 00 00 75
// 30.
std::string BigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// One PNG chunk: length, type, data, checksum. The length counts the data alone, the checksum
// covers type and data, and a chunk without data takes 12 bytes.
std::string Chunk(const std::string& type, const std::string& data) {
    const std::string checked = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(checked.data()), static_cast<uInt>(checked.size()));
    return BigEndian(static_cast<std::uint32_t>(data.size())) + checked + BigEndian(static_cast<std::uint32_t>(crc));
}

// 68 bytes, every checksum right, declaring 30000 x 30000 RGBA pixels (3.6 GB).
std::string DimensionBomb() {
    // The explicit length matters, as the literal holds zero bytes at which a plain C string would
    // end.
    const std::string header = BigEndian(30000) + BigEndian(30000) + std::string("\x08\x06\x00\x00\x00", 5);
    // An empty zlib stream: header, one empty stored block, Adler-32 of nothing.
    const std::string emptyStream("\x78\x01\x01\x00\x00\xFF\xFF\x00\x00\x00\x01", 11);
    // The sizes add up to 8 for the signature, 25 for the header chunk, 23 for the data chunk and
    // 12 for the end chunk, 68 in all.
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", emptyStream) + Chunk("IEND", "");
}

// An EXIF-style segment right after the start marker whose content holds an end marker, as an
// embedded thumbnail does.
std::string WithThumbnailSegment(const std::string& jpeg) {
    const std::string content = std::string("Exif\0\0", 6) + "\xFF\xD8 thumbnail \xFF\xD9";
    // The length field is two bytes and counts itself, hence the + 2 and the low half of the
    // four-byte number. Here the content has 21 bytes, the field says 23, and the whole segment
    // adds 25 bytes to the file.
    const std::string segment =
        "\xFF\xE1" + BigEndian(static_cast<std::uint32_t>(content.size() + 2)).substr(2) + content;
    // The first two bytes are the start marker, which has to stay in front.
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

TEST(Pictures, PngAndJpegDecodeToTheirPixels) {
    const QImage original = TwoColours();
    const std::string jpeg = Encoded(original, "jpeg");
    const struct {
        const char* what;
        std::string file;
        // Largest difference allowed per colour channel: PNG is lossless, JPEG is not.
        int tolerance;
    } cases[] = {
        {"png", Encoded(original, "png"), 0},
        {"jpeg", jpeg, 8},
        {"progressive jpeg", Encoded(original, "jpeg", true), 8},
        {"jpeg with a thumbnail segment", WithThumbnailSegment(jpeg), 8},
        {"jpeg with bytes after its end", jpeg + "trailing", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = DecodePicture(c.file);
        ASSERT_EQ(image.size(), original.size());
        // One point well inside each half, away from the edge where JPEG may blur.
        for (const QPoint at : {QPoint(4, 8), QPoint(28, 8)}) {
            EXPECT_NEAR(qRed(image.pixel(at)), qRed(original.pixel(at)), c.tolerance);
            EXPECT_NEAR(qBlue(image.pixel(at)), qBlue(original.pixel(at)), c.tolerance);
        }
    }
}

// Each file must raise PictureError itself; a std::bad_alloc or a picture returned without
// complaint fails its case.
TEST(Pictures, DamagedCutOffAndOversizedFilesGiveThePictureError) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    qlktest::LogCapture log(folder.Path());
    const std::string png = Encoded(TwoColours(), "png");
    const std::string jpeg = Encoded(TwoColours(), "jpeg");
    std::string badCrc = png;
    // Byte 20 follows 8 bytes of signature, 4 of length, 4 of type and 4 of width, so it belongs
    // to the height. The chunk's checksum no longer fits.
    badCrc[20] ^= 0x40;  // inside the header chunk
    // The cuts follow the formats: the last 12 bytes of the PNG are its end chunk, the last 2 of
    // the JPEG its end marker. The thumbnail case is 25 bytes longer than the plain JPEG and cut
    // at plus 20, so it loses its last 5 bytes, and the only end marker left is the one inside the
    // segment.
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"dimension bomb", DimensionBomb()},
        {"png cut in its data", png.substr(0, png.size() / 2)},
        {"png without its end chunk", png.substr(0, png.size() - 12)},
        {"png with a damaged header", badCrc},
        {"jpeg cut in its data", jpeg.substr(0, jpeg.size() / 2)},
        // Qt itself fills these out with grey and reports success.
        {"jpeg cut near its end", jpeg.substr(0, jpeg.size() - 12)},
        {"jpeg cut before its end marker", jpeg.substr(0, jpeg.size() - 2)},
        {"jpeg cut, a thumbnail's end marker left", WithThumbnailSegment(jpeg).substr(0, jpeg.size() + 20)},
        {"jpeg header only", jpeg.substr(0, 100)},
        {"not a picture", "just some text"},
        {"empty", ""},
    };
    // Makes sure the bomb is built as described, as a malformed one could be refused for another
    // reason.
    ASSERT_EQ(DimensionBomb().size(), 68u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(DecodePicture(c.file), PictureError);
    }
    EXPECT_TRUE(log.Contains("picture refused")) << "the reason goes to the log";
}

TEST(Pictures, APictureKeepsItsInterfaceForFiles) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    const auto file = folder.File("二维码.png");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is loaded.
    std::ofstream(file, std::ios::binary) << Encoded(TwoColours(), "png");
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&] { ++changes; };
    picture.LoadFromFile(file.string());
    EXPECT_EQ(std::tuple(picture.Width(), picture.Height()), std::tuple(32, 16));
    EXPECT_EQ(changes, 1);

    // Replaces the contents under the same name, so only the bytes differ from the load that
    // succeeded.
    std::ofstream(file, std::ios::binary) << DimensionBomb();
    EXPECT_THROW(picture.LoadFromFile(file.string()), PictureError);
    EXPECT_THROW(picture.LoadFromFile(folder.File("missing.jpg").string()), PictureError);
    EXPECT_EQ(picture.Width(), 32) << "a failed load keeps the picture shown";
}

}  // namespace
