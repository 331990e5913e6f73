#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <string>

#include "platform/image/Picture.h"

namespace qlk::image {
namespace {

// libjpeg calls these from inside its decoder; throwing unwinds back to DecodeJpeg.
[[noreturn]] void RaiseError(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    throw PictureError(std::string("JPEG picture cannot be read: ") + message);
}

void TreatTruncationAsError(j_common_ptr cinfo, int level) {
    // Other warnings (stray bytes before a marker) leave a usable picture.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) RaiseError(cinfo);
}

struct Decompressor {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    Decompressor() {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = RaiseError;
        errors.emit_message = TreatTruncationAsError;
        jpeg_create_decompress(&info);
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
};

QRgb FromCmyk(const JSAMPLE* p, bool inverted) {
    int c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) { c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k; }
    return qRgb(c * k / 255, m * k / 255, y * k / 255);
}

}  // namespace

QImage DecodeJpeg(std::string_view bytes) {
    if (bytes.size() < 4) throw PictureError("JPEG picture cannot be read: the file is too short");
    Decompressor d;
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.info, TRUE);
    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&d.info);
    QImage image(static_cast<int>(d.info.output_width), static_cast<int>(d.info.output_height), QImage::Format_RGB32);
    if (image.isNull()) throw PictureError("JPEG picture is too large");
    std::basic_string<JSAMPLE> cmykRow(cmyk ? d.info.output_width * 4 : 0, 0);
    while (d.info.output_scanline < d.info.output_height) {
        auto* line = image.scanLine(static_cast<int>(d.info.output_scanline));
        JSAMPROW row = cmyk ? cmykRow.data() : line;
        jpeg_read_scanlines(&d.info, &row, 1);
        if (cmyk) {
            auto* out = reinterpret_cast<QRgb*>(line);
            for (JDIMENSION x = 0; x < d.info.output_width; ++x) out[x] = FromCmyk(&cmykRow[x * 4], d.info.saw_Adobe_marker);
        }
    }
    jpeg_finish_decompress(&d.info);
    return image;
}

Format DetectFormat(std::string_view b) {
    if (b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8) return Format::Jpeg;
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return Format::Png;
    return Format::Unknown;
}

}  // namespace qlk::image
