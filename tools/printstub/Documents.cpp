#include "Documents.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace printstub {

namespace {

std::string Text(const QJsonObject& o, const char* key) { return o.value(key).toString().toStdString(); }

Party AddressedParty(const QJsonObject& person) {
    const QJsonObject address = person.value("address").toObject();
    return {Text(person, "name"),  Text(person, "mobile"),    Text(person, "phone"), Text(address, "province"),
            Text(address, "city"), Text(address, "district"), Text(address, "town"), Text(address, "detail")};
}

// A platform ciphertext of the sandbox ("~" + Base64 of the UTF-8 text + "~") as the real component
// deciphers it; any other text stays as it is.
std::string Deciphered(const std::string& text) {
    if (text.size() < 3 || text.front() != '~' || text.back() != '~') return text;
    const auto plain = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text.substr(1, text.size() - 2)),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (!plain || plain.decoded.isEmpty()) return text;
    return plain.decoded.toStdString();
}

void Decipher(Party& p) {
    for (std::string* field : {&p.name, &p.mobile, &p.phone, &p.town, &p.detail}) *field = Deciphered(*field);
}

// The plain form: every value in clear.
DrawnParcel PlainParcel(const QJsonObject& data) {
    DrawnParcel parcel;
    WaybillData& w = parcel.waybill;
    w.number = Text(data, "waybillCode");
    w.recipient = AddressedParty(data.value("recipient").toObject());
    Decipher(w.recipient);
    w.sender = AddressedParty(data.value("sender").toObject());
    const QJsonObject routing = data.value("routingInfo").toObject();
    const QJsonObject consolidation = routing.value("consolidation").toObject();
    w.routing = {Text(consolidation, "name"), Text(consolidation, "code"),
                 Text(routing.value("sortation").toObject(), "name"), Text(routing, "routeCode")};
    return parcel;
}

// The encrypted form: the print data decoded, the sender the program adds drawn in its place.
DrawnParcel EncryptedParcel(const QJsonObject& item) {
    DrawnParcel parcel;
    if (const auto decoded = DecodePrintData(Text(item, "encryptedData"))) {
        parcel.waybill = *decoded;
        Decipher(parcel.waybill.recipient);
    } else {
        parcel.readable = false;
    }
    const QJsonObject sender = item.value("addData").toObject().value("sender").toObject();
    if (!sender.isEmpty()) parcel.waybill.sender = AddressedParty(sender);
    return parcel;
}

std::vector<std::string> CustomLines(const QJsonObject& data) {
    std::vector<std::string> lines;
    if (data.contains("userdata")) {
        const QStringList parts = data.value("userdata").toString().split("\r\n");
        for (const QString& line : parts) lines.push_back(line.toStdString());
        return lines;
    }
    for (auto it = data.begin(); it != data.end(); ++it)
        lines.push_back(it.key().toStdString() + "：" + it.value().toString().toStdString());
    return lines;
}

std::string Joined(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

std::string AddressLine(const Party& p) { return Joined({p.province, p.city, p.district, p.town, p.detail}); }

}  // namespace

std::vector<DrawnDocument> ReadDocuments(const QJsonObject& task) {
    std::vector<DrawnDocument> documents;
    for (const QJsonValue& value : task.value("documents").toArray()) {
        const QJsonObject document = value.toObject();
        DrawnDocument drawn{Text(document, "documentID"), {}};
        for (const QJsonValue& content : document.value("contents").toArray()) {
            const QJsonObject item = content.toObject();
            if (item.contains("encryptedData")) {
                drawn.parcels.push_back(EncryptedParcel(item));
            } else if (item.value("data").toObject().contains("recipient")) {
                drawn.parcels.push_back(PlainParcel(item.value("data").toObject()));
            } else if (item.contains("templateURL") && !drawn.parcels.empty()) {
                drawn.parcels.back().customLines = CustomLines(item.value("data").toObject());
            }
        }
        documents.push_back(std::move(drawn));
    }
    return documents;
}

void DrawParcel(QPainter& painter, const QRectF& page, const DrawnParcel& parcel) {
    const WaybillData& w = parcel.waybill;
    std::vector<std::string> lines;
    if (!parcel.readable) lines.push_back("面单数据无法解读");
    lines.push_back("运单号：" + w.number);
    lines.push_back("收件人：" + Joined({w.recipient.name, w.recipient.mobile, w.recipient.phone}));
    lines.push_back("收件地址：" + AddressLine(w.recipient));
    lines.push_back("寄件人：" + Joined({w.sender.name, w.sender.mobile, w.sender.phone}));
    lines.push_back("寄件地址：" + AddressLine(w.sender));
    lines.push_back("集包地：" + Joined({w.routing.consolidationName, w.routing.consolidationCode}));
    lines.push_back("目的地：" + Joined({w.routing.sortation, w.routing.routeCode}));
    lines.push_back("—— 自定义区 ——");
    for (const std::string& line : parcel.customLines) lines.push_back(line);

    QFont font("WenQuanYi Micro Hei");
    font.setPixelSize(std::max(8, static_cast<int>(page.height() / 40)));
    painter.setFont(font);
    painter.setPen(Qt::black);
    // A long address wraps within the page's margins instead of running off its edge.
    const double margin = page.width() / 20;
    const double spacing = font.pixelSize() * 0.6;
    double y = page.top() + spacing;
    for (const std::string& line : lines) {
        QRectF drawn;
        painter.drawText(QRectF(page.left() + margin, y, page.width() - 2 * margin, page.bottom() - y),
                         Qt::TextWordWrap, QString::fromStdString(line), &drawn);
        y += std::max(drawn.height(), static_cast<double>(font.pixelSize())) + spacing;
    }
}

bool WriteDocumentPdf(const std::string& file, const DrawnDocument& document) {
    QPdfWriter pdf(QString::fromStdString(file));
    pdf.setPageSize(QPageSize(QSizeF(100, 180), QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(300);
    QPainter painter;
    if (!painter.begin(&pdf)) return false;
    bool first = true;
    for (const DrawnParcel& parcel : document.parcels) {
        if (!first) pdf.newPage();
        first = false;
        DrawParcel(painter, QRectF(0, 0, pdf.width(), pdf.height()), parcel);
    }
    return painter.end();
}

QByteArray PreviewPng(const DrawnDocument& document) {
    QImage image(400, 720, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        if (!document.parcels.empty()) DrawParcel(painter, QRectF(image.rect()), document.parcels.front());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace printstub
