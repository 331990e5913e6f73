// Replies of the maker's server, each read as program text as every request reads it: the
// start-up exchange, a reveal of a masked recipient (Taobao's keys and the decryption service's
// plain text), the masked look-up's order ids, a shop check scanned into the account row, the
// couriers of a subscription, the couriers that reach an address and a waybill number's cancel.
#include "contents/domain/CourierReach.h"
#include "contents/domain/Reveal.h"
#include "core/domain/Housekeeping.h"
#include "core/domain/MakerServer.h"
#include "fuzz/InstalledProgram.h"
#include "orders/domain/OrderCriteria.h"
#include "shops/domain/AccountRow.h"
#include "waybill/domain/CancelNumbers.h"

using namespace qlk;

namespace {

void StartupExchange(const std::string& reply) {
    const core::StartupReply parsed = core::ParseStartupReply(reply);
    // The server clock starts at the time in the server's zone, and the date pickers show its day.
    if (parsed.serverUnixSeconds) (void)DateTimeToText(UnixToDateTime(*parsed.serverUnixSeconds + 8 * 3600));
    (void)core::IsOlderVersion("770", parsed.latestVersion);
}

void Reveals(const std::string& reply) {
    (void)contents::TaobaoGridValues(reply, "浙江省杭州市西湖区", "西溪街道");
    for (const char* key : {"name", "mobile", "phone", "address_detail"}) (void)contents::RevealedValue(reply, key);
    if (const auto plain = contents::RevealedValue(reply, "decrypted_data"))
        for (const auto kind : {contents::Cipher::Name, contents::Cipher::Phone, contents::Cipher::Address})
            (void)contents::PinduoduoGridValues(kind, *plain, "浙江省杭州市西湖区");
}

// The finishers write into a row of the account table; the edit is dropped, so every input meets
// the same table.
void ShopScans(const std::string& reply) {
    static TADOTable* const accounts = [] {
        auto* table = new TADOTable;
        table->SetConnection(&fuzz::OrderFile());
        table->SetTableName("tuser");
        table->Open();
        return table;
    }();
    const shops::Grant grant{reply, "access", "refresh", "2026-03-01 10:00:00", false};
    const std::string nick = shops::TaobaoNick(reply);
    shops::EditOrAppend(*accounts, nick);
    shops::WriteTaobaoShop(*accounts, grant, 1);
    accounts->Cancel();
    shops::EditOrAppend(*accounts, "admin");
    shops::WriteCainiaoAccount(*accounts, reply, "code");
    accounts->Cancel();
    shops::EditOrAppend(*accounts, "owner_1");
    shops::WritePddShop(*accounts, grant, "owner_1");
    accounts->Cancel();
    shops::EditOrAppend(*accounts, "admin");
    shops::WritePddWaybillAccount(*accounts, grant, "owner_1");
    accounts->Cancel();

    std::vector<std::string> codes{"YTO"};
    shops::CollectCourierCodes(reply, "\"cp_code\"", 11, codes);
    shops::CollectCourierCodes(reply, "\"cpCode\"", 10, codes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply = Trim(core::ReplyText(std::string(fuzz::Bytes(data, size))));
    StartupExchange(reply);
    Reveals(reply);
    (void)orders::MaskedLookupIds(reply);
    ShopScans(reply);
    for (const bool village : {false, true}) (void)contents::ReadCourierReach(fuzz::OrderFile(), reply, village);
    (void)waybill::CancelAccepted(reply);
    return 0;
}
