#pragma once
// Decoders for the picture files the program shows: JPEG through libjpeg and PNG through our
// own reader over zlib. Both raise PictureError on files they cannot read, never crash.
#include <QImage>

#include <string_view>

#include "platform/text/SysUtils.h"

namespace qlk::image {

class PictureError : public Exception {
public:
    using Exception::Exception;
};

enum class Format { Unknown, Jpeg, Png };

Format DetectFormat(std::string_view bytes);
QImage DecodeJpeg(std::string_view bytes);
// Grey, RGB, palette, grey with alpha and RGBA, 1 to 16 bits; interlaced files are refused.
QImage DecodePng(std::string_view bytes);

}  // namespace qlk::image
