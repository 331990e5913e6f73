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
    // The service reads the application in its own single-quoted form only, with a blank after
    // the mobile's colon: in any other form the members are not found.
    auto text = [&requestData](const char* key) { return QuotedValue(requestData, key, '\''); };
    const std::string mobileOpening = "'Mobile': '";
    const size_t mobileAt = requestData.find(mobileOpening);
    const size_t mobileEnd = mobileAt == std::string::npos ? mobileAt : requestData.find('\'', mobileAt + 11);
    const std::string mobile =
        mobileEnd == std::string::npos
            ? std::string()
            : requestData.substr(mobileAt + mobileOpening.size(), mobileEnd - mobileAt - mobileOpening.size());
    Reply reply;
    reply.contentType = "application/json;charset=UTF-8";
    if (requestData.rfind("{'ShipperCode':'", 0) != 0 || text("ShipperCode").empty() || text("Name").empty() ||
        mobile.empty() || text("ProvinceName").empty() || text("CityName").empty() || text("Address").empty())
        reply.body = Answer(config, false, "101", "缺少必要参数");
    else if (text("StationName").empty())
        reply.body = Answer(config, false, "105", "网点名称不能为空");
    else
        reply.body = Answer(config, true, "100", "申请已提交，等待网点审核");
    return reply;
}

}  // namespace devserver
