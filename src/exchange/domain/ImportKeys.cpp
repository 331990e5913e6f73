#include "exchange/domain/ImportKeys.h"

#include <algorithm>
#include <cstdio>

namespace qlk::exchange {

void ImportKeys::BeginRun() {
    std::lock_guard lock(mutex_);
    floor_ = lastSecond_ + 1;
    thousand_ = -1;
}

std::string ImportKeys::Next(int counter, std::int64_t nowSeconds, std::uint64_t tick) {
    std::lock_guard lock(mutex_);
    const int thousand = counter / 1000;
    if (thousand_ >= 0 && thousand != thousand_) floor_ = lastSecond_ + 1;
    thousand_ = thousand;
    lastSecond_ = std::max({nowSeconds, floor_, lastSecond_});
    char tail[8];
    std::snprintf(tail, sizeof tail, "%03d%02d", counter % 1000, static_cast<int>(tick % 100));
    return std::to_string(lastSecond_) + tail;
}

ImportKeys& SharedImportKeys() {
    static ImportKeys keys;
    return keys;
}

}  // namespace qlk::exchange
