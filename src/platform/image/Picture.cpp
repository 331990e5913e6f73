#include "platform/image/Picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>

#include <mutex>

#include "platform/os/Log.h"

namespace qlk::image {

namespace {

const char* const kDamaged = "图片文件已损坏或不完整，无法显示";

void SetMemoryLimit() {
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kPictureMemoryLimitMb); });
}

[[noreturn]] void Refuse(const std::string& why) {
    qlk::os::Log("picture refused: " + why);
    throw PictureError(kDamaged);
}

bool IsJpeg(std::string_view b) { return b.size() >= 2 && b[0] == '\xFF' && b[1] == '\xD8'; }

unsigned Byte(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }

// Qt's JPEG reader fills a cut-off file with grey and reports success, so the markers are
// walked to see that the image data reaches its end marker.
bool JpegReachesItsEnd(std::string_view b) {
    std::size_t at = 2;
    bool inScan = false;
    while (at + 1 < b.size()) {
        if (inScan) {
            // Entropy-coded data: a marker is 0xFF followed by neither 0 (a stuffed byte) nor a
            // restart code.
            if (Byte(b, at) != 0xFF || Byte(b, at + 1) == 0 || (Byte(b, at + 1) >= 0xD0 && Byte(b, at + 1) <= 0xD7)) {
                ++at;
                continue;
            }
            inScan = false;
        }
        if (Byte(b, at) != 0xFF) return false;
        const unsigned marker = Byte(b, at + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9) return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (at + 3 >= b.size()) return false;
        const std::size_t length = (Byte(b, at + 2) << 8) | Byte(b, at + 3);
        if (length < 2) return false;
        at += 2 + length;
        inScan = marker == 0xDA;
    }
    return false;
}

}  // namespace

QImage DecodePicture(std::string_view bytes) {
    SetMemoryLimit();
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) Refuse(reader.errorString().toStdString());
    if (IsJpeg(bytes) && !JpegReachesItsEnd(bytes)) Refuse("the JPEG data ends before its end marker");
    return image;
}

QImage LoadPicture(const std::string& fileName) {
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        qlk::os::Log("picture not opened: " + file.errorString().toStdString());
        throw PictureError("图片文件无法打开：" + fileName);
    }
    const QByteArray bytes = file.readAll();
    return DecodePicture(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace qlk::image
