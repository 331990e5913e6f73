// The sandbox orders' side of the maker's server: dquery.jsp finds the Taobao shop's orders by a
// recipient field that the seller's copy shows masked, and "pic/" hosts the goods' pictures and
// their thumbnails.
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

#include <map>
#include <mutex>

#include "Endpoints.h"
#include "Sandbox.h"
#include "SandboxOrders.h"
#include "platform/text/Gbk.h"

namespace devserver {

namespace {

// Exact matches only, as the maker's server compares the unmasked values. The stand-in looks over
// every sandbox order, whatever the time range.
Reply MaskedQuery(const Request& request) {
    // The session is checked before the argument is read, so a bad session answers code 27 even
    // when the argument is malformed too.
    if (request.Field("sess") != sandbox::kTaobaoSession)
        return GbkReply(R"({"error_response":{"code":27,"msg":"Invalid session","sub_code":"invalid-sessionkey"}})");
    // Percent escapes come off first because they carry GBK bytes; only then can the text become
    // the UTF-8 that the JSON parser and the comparisons below need.
    const std::string argument = qlk::gbk::ToUtf8(PercentDecoded(ProxyArgument(request)));
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(argument));
    // Text that fails to parse gives a null document, which is no array, so it ends here as well.
    // Only the first element is read; later ones are ignored.
    if (!document.isArray() || document.array().isEmpty() || !document.array().first().isObject())
        return GbkReply(R"({"error_response":{"code":40,"msg":"Missing required arguments"}})");
    const QJsonObject query = document.array().first().toObject();
    QJsonArray found;
    for (int order = 0; order < qlksandbox::TaobaoOrderCount(); ++order) {
        const qlksandbox::Recipient person = qlksandbox::TaobaoRecipient(order);
        // One matching field is enough, even if another field in the query differs. The phone also
        // needs a stored value: otherwise a query with an empty receiver_phone would match every
        // order that has none.
        const bool match =
            (query.contains("receiver_name") && query["receiver_name"].toString().toStdString() == person.name) ||
            (query.contains("receiver_mobile") && query["receiver_mobile"].toString().toStdString() == person.mobile) ||
            (query.contains("receiver_phone") && !person.phone.empty() &&
             query["receiver_phone"].toString().toStdString() == person.phone);
        if (match) found.append(QString::fromStdString(qlksandbox::TaobaoTid(order)));
    }
    // With no match the reply is still a success, holding an empty "string" array.
    QJsonObject ids;
    ids["string"] = found;
    QJsonObject trades;
    trades["tids"] = ids;
    QJsonObject reply;
    reply["trades_masked_search_response"] = trades;
    return GbkReply(QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString());
}

// A plain drawing of the goods on its colour: shirt, cup, bag, shoe, trousers or box.
QImage DrawGoods(const qlksandbox::Goods& goods, int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 247));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes are laid out in a 100 by 100 square. At side 160 the factor is 1.6, so x = 30
    // lands on pixel 48 and the 2-unit outline becomes 3.2 pixels wide.
    painter.scale(side / 100.0, side / 100.0);
    const QColor colour(static_cast<QRgb>(goods.colour));
    painter.setBrush(colour);
    painter.setPen(QPen(colour.darker(140), 2));
    QPainterPath path;
    switch (goods.shape) {
    case 0:  // shirt
        path.addPolygon(QPolygonF({{30, 15},
                                   {42, 20},
                                   {58, 20},
                                   {70, 15},
                                   {90, 32},
                                   {80, 42},
                                   {72, 36},
                                   {72, 88},
                                   {28, 88},
                                   {28, 36},
                                   {20, 42},
                                   {10, 32},
                                   {30, 15}}));
        break;
    case 1:  // cup
        path.addRoundedRect(28, 20, 40, 64, 6, 6);
        // The handle is drawn at once and the body after the switch, so the body, which ends at x
        // = 68, covers the handle's part from 62 to 68.
        painter.drawEllipse(QRectF(62, 34, 20, 28));
        break;
    case 2:  // bag
        path.addRoundedRect(22, 30, 56, 56, 8, 8);
        // Qt counts angles in sixteenths of a degree: this is the upper half of the ellipse,
        // ending at y = 30 where the bag begins.
        painter.drawArc(QRectF(36, 14, 28, 32), 0, 180 * 16);
        break;
    case 3:  // shoe
        path.addPolygon(QPolygonF({{12, 70}, {16, 44}, {36, 44}, {50, 58}, {84, 62}, {90, 76}, {12, 76}, {12, 70}}));
        break;
    case 4:  // trousers
        path.addPolygon(QPolygonF({{30, 12}, {70, 12}, {76, 88}, {58, 88}, {50, 40}, {42, 88}, {24, 88}, {30, 12}}));
        break;
    default:  // box
        path.addRoundedRect(22, 32, 56, 40, 6, 6);
        break;
    }
    painter.drawPath(path);
    painter.end();
    return image;
}

// Picture bytes by file name, made once.
std::string PictureBytes(const std::string& name) {
    // The lock is held while drawing too, so simultaneous requests for one picture draw it once.
    static std::mutex mutex;
    static std::map<std::string, std::string> made;
    std::lock_guard lock(mutex);
    if (auto found = made.find(name); found != made.end()) return found->second;
    const std::string thumbnailSuffix = "_sum.jpg";
    // The strict size test keeps the subtraction from wrapping and leaves a bare "_sum.jpg" from
    // counting as a thumbnail of an empty name.
    const bool thumbnail =
        name.size() > thumbnailSuffix.size() &&
        name.compare(name.size() - thumbnailSuffix.size(), thumbnailSuffix.size(), thumbnailSuffix) == 0;
    const std::string picture = thumbnail ? name.substr(0, name.size() - thumbnailSuffix.size()) : name;
    for (const qlksandbox::Goods& goods : qlksandbox::GoodsList()) {
        if (goods.picture != picture) continue;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        DrawGoods(goods, thumbnail ? 160 : 600).save(&buffer, "PNG");
        // The key is the full requested name, so a picture and its thumbnail are kept apart.
        return made[name] = bytes.toStdString();
    }
    // An unknown name gives empty bytes and is not stored.
    return {};
}

}  // namespace

void AddOrderEndpoints(EndpointTable& table, const Config&) {
    table.AddBelow(kNoticeBases, "POST", "dquery.jsp", MaskedQuery);
    // Each handler captures its own copy of the name, since the loop's strings are gone when a
    // request arrives. Drawing waits for the first request.
    for (const qlksandbox::Goods& goods : qlksandbox::GoodsList())
        for (const std::string& name : {goods.picture, goods.picture + "_sum.jpg"})
            table.Add("GET", "/pic/" + name, [name](const Request&) {
                Reply reply;
                reply.body = PictureBytes(name);
                // The bytes are PNG even where the path ends in ".jpg".
                reply.contentType = "image/png";
                return reply;
            });
}

}  // namespace devserver
