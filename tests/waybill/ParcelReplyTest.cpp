// The routing an express-data reply gives one parcel of several.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "waybill/domain/WaybillReply.h"

namespace {

using qlk::waybill::ParcelExpressRouting;
using qlk::waybill::ReadExpressReply;

// Each row runs a reply through ReadExpressReply and ParcelExpressRouting and checks the three
// results. With ZTO the mark "310" and the name "-A05" join to "310-A05". With UC the name stays
// out of the destination and becomes the consolidation, unless PackageName is there to take its
// place. In these rows the code is a dashed piece of one letter and one digit, W5 of 528-W5-01,
// and it is nullopt rather than empty when no piece has that shape, as in 310-A05.
TEST(ParcelExpressRouting, TheDestinationAndItsCodeComeFromTheMarkNameAndCode) {
    const struct {
        std::string reply;
        std::string courier;
        std::string destination;
        std::optional<std::string> code;
        std::optional<std::string> consolidation;
    } cases[] = {
        {R"({"MarkDestination":"528-W5-01"})", "ZTO", "528-W5-01", "W5", std::nullopt},
        {R"({"MarkDestination":"300-021-A1"})", "ZTO", "300-021-A1", "A1", std::nullopt},
        {R"({"MarkDestination":"310","DestinatioName":"-A05"})", "ZTO", "310-A05", std::nullopt, std::nullopt},
        {R"({"LogisticCode":"1"})", "ZTO", "", std::nullopt, std::nullopt},
        {R"({"MarkDestination":"528-W5","DestinatioName":"华东"})", "UC", "528-W5", "W5", "华东"},
        {R"({"MarkDestination":"5","DestinatioName":"华东","PackageName":"上海中心"})", "UC", "5", std::nullopt,
         "上海中心"},
    };
    for (const auto& c : cases) {
        const auto routing = ParcelExpressRouting(ReadExpressReply(c.reply), c.courier);
        EXPECT_EQ(routing.destination, c.destination) << c.reply;
        EXPECT_EQ(routing.destinationCode, c.code) << c.reply;
        EXPECT_EQ(routing.consolidation, c.consolidation) << c.reply;
    }
}

}  // namespace
