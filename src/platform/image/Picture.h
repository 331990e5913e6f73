#pragma once
// Picture files decoded through Qt's image reader, with a cap on the memory one picture may
// take: a file that claims enormous dimensions is refused instead of exhausting memory, and a
// damaged or cut-off file raises PictureError instead of showing half a picture.
#include <QImage>

#include <string>
#include <string_view>

#include "platform/text/SysUtils.h"

namespace qlk::image {

class PictureError : public Exception {
public:
    using Exception::Exception;
};

// The most memory one decoded picture may take.
inline constexpr int kPictureMemoryLimitMb = 128;

// PNG, JPEG and the other formats Qt reads, told apart by their content.
QImage DecodePicture(std::string_view bytes);
QImage LoadPicture(const std::string& fileName);

}  // namespace qlk::image
