// The express-data service's courier account application: a complete application is taken for
// review, one without a branch is refused as the service refuses it.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Endpoints.h"

namespace devserver {

namespace {

std::string Answer(const Config& config, bool success, const char* code, const char* reason) {
    QJsonObject reply{{"EBusinessID", QString::fromStdString(config.Key("ExpressDataMerchantId"))},
                      {"Success", success},
                      {"ResultCode", code},
                      {"Reason", reason}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

Reply ExpressAccountApplication(const Config& config, const std::string& requestData) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(requestData));
    const QJsonObject data = document.object();
    auto text = [&data](const char* key) { return data.value(key).toString(); };
    Reply reply;
    reply.contentType = "application/json;charset=UTF-8";
    if (!document.isObject() || text("ShipperCode").isEmpty() || text("Name").isEmpty() || text("Mobile").isEmpty() ||
        text("ProvinceName").isEmpty() || text("CityName").isEmpty() || text("Address").isEmpty())
        reply.body = Answer(config, false, "101", "缺少必要参数");
    else if (text("StationName").isEmpty())
        reply.body = Answer(config, false, "105", "网点名称不能为空");
    else
        reply.body = Answer(config, true, "100", "申请已提交，等待网点审核");
    return reply;
}

}  // namespace devserver
