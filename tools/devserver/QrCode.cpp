// The QR image service: api.php?w=<width>&text=<percent-encoded UTF-8 text> answers a page that
// shows the text's QR code in the 85-pixel square at (30, 35), where the program copies it from.
#include <qrencode.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QUrl>

#include <algorithm>
#include <memory>

#include "Endpoints.h"

namespace devserver {

namespace {

constexpr int kSide = 85;

// The code as a white square of kSide pixels, the symbol centred with a quiet zone of two modules.
// A symbol too wide for that square at a pixel a module gets a square of its own width, which the
// page shrinks into kSide pixels: whole, where cropping would lose its corners.
std::string QrPng(const std::string& text) {
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M),
                                                         &QRcode_free);
    const int modules = code ? code->width : 0;
    const int scale = std::max(1, kSide / (modules + 4));
    const int side = std::max(kSide, (modules + 4) * scale);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (code) {
        const int offset = (side - modules * scale) / 2;
        for (int y = 0; y < modules; ++y)
            for (int x = 0; x < modules; ++x)
                if (code->data[y * modules + x] & 1)
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            image.setPixel(offset + x * scale + dx, offset + y * scale + dy, qRgb(0, 0, 0));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64().toStdString();
}

Reply QrPage(const Request& request) {
    const std::string text = QUrl::fromPercentEncoding(QByteArray::fromStdString(request.Field("text"))).toStdString();
    return Reply{.body =
                     "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>QR</title><style>"
                     "html,body{margin:0;padding:0;background:#fff;overflow:hidden}"
                     "img{position:absolute;left:30px;top:35px;width:85px;height:85px;image-rendering:pixelated}"
                     "</style></head><body><img alt=\"" +
                     HtmlEscaped(text) + "\" src=\"data:image/png;base64," + QrPng(text) + "\"></body></html>",
                 .contentType = "text/html; charset=utf-8"};
}

}  // namespace

void AddQrCodeEndpoints(EndpointTable& table, const Config&) { table.Add("GET", "/api.php", QrPage); }

}  // namespace devserver
