#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/Picture.h"

namespace qlk::image {
namespace {

[[noreturn]] void Fail(const std::string& why) { throw PictureError("PNG picture cannot be read: " + why); }

std::uint32_t BigEndian32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

enum ColourType { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

struct Header {
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0;

    int Channels() const {
        switch (colourType) {
        case Grey: case Palette: return 1;
        case GreyAlpha: return 2;
        case Rgb: return 3;
        default: return 4;
        }
    }
    std::size_t RowBytes() const { return (std::size_t(width) * Channels() * bitDepth + 7) / 8; }
    std::size_t PixelBytes() const { return std::max<std::size_t>(1, Channels() * bitDepth / 8); }
};

void CheckHeader(const Header& h) {
    static const std::vector<std::pair<int, std::vector<int>>> allowed = {
        {Grey, {1, 2, 4, 8, 16}}, {Rgb, {8, 16}}, {Palette, {1, 2, 4, 8}}, {GreyAlpha, {8, 16}}, {Rgba, {8, 16}}};
    if (h.width == 0 || h.height == 0 || h.width > 30000 || h.height > 30000) Fail("bad picture size");
    for (const auto& [type, depths] : allowed)
        if (type == h.colourType) {
            if (std::find(depths.begin(), depths.end(), h.bitDepth) == depths.end()) Fail("bad bit depth");
            return;
        }
    Fail("unknown colour type");
}

std::vector<unsigned char> Inflate(const std::string& compressed, std::size_t expected) {
    std::vector<unsigned char> out(expected);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) Fail("zlib failed to start");
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    const std::size_t produced = zs.total_out;
    inflateEnd(&zs);
    if ((rc != Z_STREAM_END && rc != Z_BUF_ERROR) || produced != expected) Fail("the picture data is incomplete");
    return out;
}

int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Undoes the per-row filters in place; rows are left without their filter byte.
std::vector<unsigned char> Unfilter(const std::vector<unsigned char>& data, const Header& h) {
    const std::size_t rowBytes = h.RowBytes(), bpp = h.PixelBytes();
    std::vector<unsigned char> out(rowBytes * h.height);
    std::vector<unsigned char> zero(rowBytes, 0);
    for (std::uint32_t y = 0; y < h.height; ++y) {
        const unsigned char* in = &data[y * (rowBytes + 1)];
        const int filter = in[0];
        ++in;
        unsigned char* row = &out[y * rowBytes];
        const unsigned char* up = y ? &out[(y - 1) * rowBytes] : zero.data();
        for (std::size_t x = 0; x < rowBytes; ++x) {
            const int a = x >= bpp ? row[x - bpp] : 0, b = up[x], c = x >= bpp ? up[x - bpp] : 0;
            int predictor;
            switch (filter) {
            case 0: predictor = 0; break;
            case 1: predictor = a; break;
            case 2: predictor = b; break;
            case 3: predictor = (a + b) / 2; break;
            case 4: predictor = Paeth(a, b, c); break;
            default: Fail("unknown row filter");
            }
            row[x] = static_cast<unsigned char>(in[x] + predictor);
        }
    }
    return out;
}

// Sample number i of a row, scaled to 8 bits.
int Sample(const unsigned char* row, std::size_t i, int depth, bool scale) {
    if (depth == 8) return row[i];
    if (depth == 16) return row[i * 2];  // the high byte
    const int perByte = 8 / depth;
    const int shift = 8 - depth * (1 + static_cast<int>(i % perByte));
    const int v = (row[i / perByte] >> shift) & ((1 << depth) - 1);
    return scale ? v * 255 / ((1 << depth) - 1) : v;
}

int Sample16(const unsigned char* row, std::size_t i) { return (row[i * 2] << 8) | row[i * 2 + 1]; }

}  // namespace

QImage DecodePng(std::string_view bytes) {
    if (DetectFormat(bytes) != Format::Png) Fail("not a PNG file");
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t at = 8;
    Header h;
    std::string idat;
    std::vector<QRgb> palette;
    std::vector<int> paletteAlpha;
    int transparentGrey = -1;
    std::array<int, 3> transparentRgb{-1, -1, -1};
    bool sawHeader = false, sawEnd = false;
    while (!sawEnd) {
        if (bytes.size() - at < 12) Fail("the file is truncated");
        const std::uint32_t length = BigEndian32(p + at);
        if (length > bytes.size() - at - 12) Fail("the file is truncated");
        const std::string type(bytes.substr(at + 4, 4));
        const unsigned char* data = p + at + 8;
        if (crc32(crc32(0, p + at + 4, 4), data, length) != BigEndian32(data + length)) Fail("chunk " + type + " is damaged");
        at += 12 + length;
        if (type == "IHDR") {
            if (length != 13) Fail("bad header");
            h.width = BigEndian32(data);
            h.height = BigEndian32(data + 4);
            h.bitDepth = data[8];
            h.colourType = data[9];
            if (data[12] != 0) Fail("interlaced PNG pictures are not supported; save it without interlacing");
            if (data[10] != 0 || data[11] != 0) Fail("unknown compression or filter method");
            CheckHeader(h);
            sawHeader = true;
        } else if (!sawHeader) {
            Fail("the header is missing");
        } else if (type == "PLTE") {
            for (std::uint32_t i = 0; i + 2 < length; i += 3) palette.push_back(qRgb(data[i], data[i + 1], data[i + 2]));
        } else if (type == "tRNS") {
            if (h.colourType == Palette) paletteAlpha.assign(data, data + length);
            else if (h.colourType == Grey && length >= 2) transparentGrey = (data[0] << 8) | data[1];
            else if (h.colourType == Rgb && length >= 6)
                for (int c = 0; c < 3; ++c) transparentRgb[c] = (data[c * 2] << 8) | data[c * 2 + 1];
        } else if (type == "IDAT") {
            idat.append(reinterpret_cast<const char*>(data), length);
        } else if (type == "IEND") {
            sawEnd = true;
        }
    }
    if (h.colourType == Palette && palette.empty()) Fail("the palette is missing");

    const auto pixels = Unfilter(Inflate(idat, (h.RowBytes() + 1) * h.height), h);
    QImage image(static_cast<int>(h.width), static_cast<int>(h.height), QImage::Format_ARGB32);
    if (image.isNull()) Fail("the picture is too large");
    const bool wide = h.bitDepth == 16;
    for (std::uint32_t y = 0; y < h.height; ++y) {
        const unsigned char* row = &pixels[y * h.RowBytes()];
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (std::uint32_t x = 0; x < h.width; ++x) {
            switch (h.colourType) {
            case Grey: {
                const int g = Sample(row, x, h.bitDepth, true);
                const int raw = wide ? Sample16(row, x) : Sample(row, x, h.bitDepth, false);
                out[x] = qRgba(g, g, g, raw == transparentGrey ? 0 : 255);
                break;
            }
            case Palette: {
                const auto index = static_cast<std::size_t>(Sample(row, x, h.bitDepth, false));
                const QRgb c = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
                out[x] = qRgba(qRed(c), qGreen(c), qBlue(c), index < paletteAlpha.size() ? paletteAlpha[index] : 255);
                break;
            }
            case GreyAlpha: {
                const int g = Sample(row, x * 2, h.bitDepth, true);
                out[x] = qRgba(g, g, g, Sample(row, x * 2 + 1, h.bitDepth, true));
                break;
            }
            case Rgb: {
                int c[3];
                bool keyed = true;
                for (int k = 0; k < 3; ++k) {
                    c[k] = Sample(row, x * 3 + k, h.bitDepth, true);
                    keyed = keyed && (wide ? Sample16(row, x * 3 + k) : c[k]) == transparentRgb[k];
                }
                out[x] = qRgba(c[0], c[1], c[2], keyed ? 0 : 255);
                break;
            }
            default:
                out[x] = qRgba(Sample(row, x * 4, h.bitDepth, true), Sample(row, x * 4 + 1, h.bitDepth, true),
                               Sample(row, x * 4 + 2, h.bitDepth, true), Sample(row, x * 4 + 3, h.bitDepth, true));
            }
        }
    }
    return image;
}

}  // namespace qlk::image
