#include "PrintDataCodec.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace printstub {

namespace {

constexpr const char* kPrefix = "QLK1.";

QJsonObject PartyObject(const Party& p) {
    return {{"name", QString::fromStdString(p.name)},   {"mobile", QString::fromStdString(p.mobile)},
            {"phone", QString::fromStdString(p.phone)}, {"province", QString::fromStdString(p.province)},
            {"city", QString::fromStdString(p.city)},   {"district", QString::fromStdString(p.district)},
            {"town", QString::fromStdString(p.town)},   {"detail", QString::fromStdString(p.detail)}};
}

Party PartyOf(const QJsonObject& o) {
    auto text = [&o](const char* key) { return o.value(key).toString().toStdString(); };
    return {text("name"), text("mobile"),   text("phone"), text("province"),
            text("city"), text("district"), text("town"),  text("detail")};
}

}  // namespace

std::string EncodePrintData(const WaybillData& w) {
    const QJsonObject routing{{"consolidationName", QString::fromStdString(w.routing.consolidationName)},
                              {"consolidationCode", QString::fromStdString(w.routing.consolidationCode)},
                              {"sortation", QString::fromStdString(w.routing.sortation)},
                              {"routeCode", QString::fromStdString(w.routing.routeCode)}};
    const QJsonObject fields{{"number", QString::fromStdString(w.number)},
                             {"recipient", PartyObject(w.recipient)},
                             {"sender", PartyObject(w.sender)},
                             {"routing", routing}};
    return kPrefix + QJsonDocument(fields).toJson(QJsonDocument::Compact).toBase64().toStdString();
}

std::optional<WaybillData> DecodePrintData(const std::string& encryptedData) {
    if (encryptedData.rfind(kPrefix, 0) != 0) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(encryptedData.substr(5)),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded);
    if (!document.isObject()) return std::nullopt;
    const QJsonObject o = document.object();
    const QJsonObject routing = o.value("routing").toObject();
    WaybillData w;
    w.number = o.value("number").toString().toStdString();
    w.recipient = PartyOf(o.value("recipient").toObject());
    w.sender = PartyOf(o.value("sender").toObject());
    w.routing = {routing.value("consolidationName").toString().toStdString(),
                 routing.value("consolidationCode").toString().toStdString(),
                 routing.value("sortation").toString().toStdString(),
                 routing.value("routeCode").toString().toStdString()};
    if (w.number.empty()) return std::nullopt;
    return w;
}

}  // namespace printstub
