#include "platform/image/Picture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include <vector>

namespace {

using qlk::image::DecodeJpeg;
using qlk::image::DecodePng;
using qlk::image::PictureError;

std::string BigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string Chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return BigEndian(static_cast<std::uint32_t>(data.size())) + body + BigEndian(static_cast<std::uint32_t>(crc));
}

// A small PNG with filter 0 rows (`rows` hold the raw samples of each row).
std::string MakePng(int width, int colourType, int depth, const std::vector<std::string>& rows,
                    const std::string& extraChunks = {}, int interlace = 0) {
    std::string raw;
    for (const auto& r : rows) raw += '\0' + r;
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    packed.resize(size);
    const std::string header = BigEndian(width) + BigEndian(static_cast<std::uint32_t>(rows.size())) +
                               std::string{static_cast<char>(depth), static_cast<char>(colourType), 0, 0, static_cast<char>(interlace)};
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + extraChunks + Chunk("IDAT", packed) + Chunk("IEND", "");
}

struct PngCase {
    const char* what;
    std::string file;
    QRgb first, second;  // the two pixels of the one-row picture
};

TEST(Png, DecodesEachColourType) {
    const std::string palette = Chunk("PLTE", std::string("\xFF\x00\x00\x00\x00\xFF", 6)) + Chunk("tRNS", std::string("\x80", 1));
    const PngCase cases[] = {
        {"grey 8", MakePng(2, 0, 8, {std::string("\x00\xFF", 2)}), qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {"grey 1", MakePng(2, 0, 1, {std::string("\x40", 1)}), qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {"grey 16", MakePng(2, 0, 16, {std::string("\x80\x00\xFF\xFF", 4)}), qRgb(128, 128, 128), qRgb(255, 255, 255)},
        {"rgb 8", MakePng(2, 2, 8, {std::string("\x10\x20\x30\xFF\x00\x00", 6)}), qRgb(16, 32, 48), qRgb(255, 0, 0)},
        {"palette 4", MakePng(2, 3, 4, {std::string("\x01", 1)}, palette), qRgba(255, 0, 0, 128), qRgb(0, 0, 255)},
        {"grey alpha", MakePng(2, 4, 8, {std::string("\x64\x00\xC8\xFF", 4)}), qRgba(100, 100, 100, 0), qRgb(200, 200, 200)},
        {"rgba 16", MakePng(2, 6, 16, {std::string("\xFF\x00\x00\x00\x00\x00\xFF\xFF" "\x00\x00\xFF\x00\x00\x00\x80\x00", 16)}),
         qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 128)},
    };
    for (const auto& c : cases) {
        const QImage image = DecodePng(c.file);
        ASSERT_EQ(image.size(), QSize(2, 1)) << c.what;
        EXPECT_EQ(image.pixel(0, 0), c.first) << c.what;
        EXPECT_EQ(image.pixel(1, 0), c.second) << c.what;
    }
}

TEST(Png, UndoesRowFilters) {
    // Row 2 uses the "up" filter: each byte adds the one above.
    std::string raw = std::string("\0\x10\x20", 3) + std::string("\x02\x01\x01", 3);
    uLongf size = compressBound(6);
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), 6);
    packed.resize(size);
    const std::string file = std::string("\x89PNG\r\n\x1a\n", 8) +
                             Chunk("IHDR", BigEndian(2) + BigEndian(2) + std::string("\x08\x00\x00\x00\x00", 5)) +
                             Chunk("IDAT", packed) + Chunk("IEND", "");
    const QImage image = DecodePng(file);
    EXPECT_EQ(qRed(image.pixel(0, 1)), 0x11);
    EXPECT_EQ(qRed(image.pixel(1, 1)), 0x21);
}

TEST(Png, DamagedFilesRaiseInsteadOfCrashing) {
    const std::string good = MakePng(2, 2, 8, {std::string(6, '\x7F'), std::string(6, '\x10')});
    std::string badCrc = good;
    badCrc[30] ^= 1;
    const struct { const char* what; std::string file; const char* message; } cases[] = {
        {"interlaced", MakePng(2, 2, 8, {std::string(6, '\0')}, {}, 1), "interlaced"},
        {"cut in the data", good.substr(0, good.size() - 20), "truncated"},
        {"cut in the signature", good.substr(0, 5), "not a PNG"},
        {"damaged chunk", badCrc, "damaged"},
        {"palette missing", MakePng(1, 3, 8, {std::string(1, '\0')}), "palette"},
        {"bad depth", MakePng(1, 2, 4, {std::string(2, '\0')}), "bit depth"},
    };
    for (const auto& c : cases) {
        try {
            DecodePng(c.file);
            ADD_FAILURE() << c.what << " decoded";
        } catch (const PictureError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

std::string MakeJpeg(int width, int height, QRgb colour) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row;
    for (int x = 0; x < width; ++x) row.insert(row.end(), {static_cast<unsigned char>(qRed(colour)), static_cast<unsigned char>(qGreen(colour)), static_cast<unsigned char>(qBlue(colour))});
    while (info.next_scanline < info.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

TEST(Jpeg, DecodesToAnRgbImage) {
    const QImage image = DecodeJpeg(MakeJpeg(16, 8, qRgb(200, 40, 40)));
    ASSERT_EQ(image.size(), QSize(16, 8));
    const QRgb p = image.pixel(8, 4);
    EXPECT_NEAR(qRed(p), 200, 6);
    EXPECT_NEAR(qGreen(p), 40, 6);
    EXPECT_NEAR(qBlue(p), 40, 6);
}

TEST(Jpeg, TruncatedOrForeignFilesRaise) {
    const std::string good = MakeJpeg(64, 64, qRgb(1, 2, 3));
    for (const std::string& bad : {good.substr(0, good.size() / 2), good.substr(0, 100), std::string("\xFF\xD8 nonsense", 11)})
        EXPECT_THROW(DecodeJpeg(bad), PictureError) << bad.size() << " bytes";
}

}  // namespace
