// The marketplace's messenger status service: whether a buyer is online. The stand-in answers
// "1" for buyers whose name's bytes add up to an even number, "0" for the others, so a sandbox
// list shows both states.
#include "Endpoints.h"

namespace devserver {

void AddMessengerEndpoints(EndpointTable& table, const Config&) {
    table.Add("POST", "/muliuserstatus.aw", [](const Request& request) {
        const std::string buyer = PercentDecoded(request.Field("uids"));
        unsigned sum = 1;  // no buyer: offline
        if (request.Field("site") == "cntaobao" && !buyer.empty()) {
            sum = 0;
            for (unsigned char byte : buyer) sum += byte;
        }
        Reply reply;
        reply.contentType = "text/plain";
        reply.body = sum % 2 == 0 ? "1" : "0";
        return reply;
    });
}

}  // namespace devserver
