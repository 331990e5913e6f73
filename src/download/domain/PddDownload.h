#pragma once
// The Pinduoduo download: one shop's orders from the router, as the full list over the user's
// range in slices of a day or as the increment from the shop's watermark in slices of half an
// hour, pages of 50; each order's receiver decrypted, and the merge run at the end.
#include <json/json.h>

#include <chrono>
#include <memory>
#include <string>

#include "download/domain/DownloadRun.h"
#include "download/domain/OrderRows.h"
#include "download/domain/PddOrders.h"

namespace qlk::download {

class PddDownload {
public:
    // `listToken` is the router token of the shop switch (PddAccessToken); the decryptions go with
    // the shop row's own token.
    PddDownload(DownloadSettings settings, std::string listToken, DownloadHost& host, RouterPost post);
    void Run();
    const DownloadRun& State() const { return run_; }

private:
    // False when the run ended in the slice.
    bool Slice(const std::string& method, std::int64_t sliceEnd);
    // The page's orders into the order file.
    void ShowJsonDatapdd(const Json::Value& root);
    // The order's receiver texts from the router; nothing for an order without number.
    std::optional<Receiver> Receive(const Json::Value& order);
    void Order(const Json::Value& order, const Receiver& receiver);
    std::optional<std::string> Decrypt(const std::string& orderNo, const std::string& cipher);
    void ErrorReply();
    void Progress(bool now);
    std::string Now() const;

    DownloadSettings settings_;
    std::string listToken_, shopToken_;
    DownloadHost& host_;
    RouterPost post_;
    DownloadRun run_;
    std::unique_ptr<OrderStore> store_;
    MappingSettings mapping_;
    SkippedTrades skipped_;
    std::chrono::steady_clock::time_point lastProgress_{};
};

}  // namespace qlk::download
