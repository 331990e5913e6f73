#pragma once
// The courier account application of the authorisation window: the sender it needs, the
// application the express-data service takes, and the local account code derived from it.
#include <optional>
#include <string>

class TADOConnection;

namespace qlk::shops {

// The sender as the application panel holds it.
struct ApplicationSender {
    std::string province, city, district, address, name, mobile, phone;
};

// The message that refuses an incomplete or malformed sender; null when it will do.
const char* SenderRefusal(const ApplicationSender& sender);

// The postcode of the sender's region: by province, city and district, else by province and city.
std::optional<std::string> SenderPostcode(TADOConnection& orders, const ApplicationSender& sender);

// The courier branch `branch` goes into the thermal templates of the courier named `courier`.
void SetCourierBranch(TADOConnection& orders, const std::string& courier, const std::string& branch);

// The express-data service's code of the couriers it takes applications for; empty for others.
std::string ShipperCode(const std::string& courier);

// The application of the sender at `branch` for `shipper`, in the service's single-quoted form.
std::string CourierApplicationData(const std::string& shipper, const ApplicationSender& sender,
                                   const std::string& branch);

// The account code of a courier that needs no platform account: a digest of the courier and the
// sender, as GBK text.
std::string LocalAccountCode(const std::string& courier, const ApplicationSender& sender);

}  // namespace qlk::shops
