#pragma once
// Where the fake services take the waybill providers' requests.

namespace waybilltest {

inline const char* const kLinkGatewayPath = "/gateway/link.do";

}  // namespace waybilltest
