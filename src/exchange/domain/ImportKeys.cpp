/*
 * Takes each key's seconds part from a value shared under one lock: BeginRun and a change of
 * thousand both raise a floor that Next never goes below.
 */
#include "exchange/domain/ImportKeys.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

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
    // If second 1000 was last used and the counter goes from 999 to 1000, the floor becomes 1001,
    // so a clock still at 1000 gives 1001.
    lastSecond_ = std::max({nowSeconds, floor_, lastSecond_});
    // The second, then the counter's last three digits and the tick's last two.
    char key[32];
    char* end = std::to_chars(key, key + 20, lastSecond_).ptr;
    const int within = std::abs(counter % 1000), hundredth = static_cast<int>(tick % 100);
    for (const int digit : {within / 100, within / 10 % 10, within % 10, hundredth / 10, hundredth % 10})
        *end++ = static_cast<char>('0' + digit);
    return std::string(key, end);
}

ImportKeys& SharedImportKeys() {
    static ImportKeys keys;
    return keys;
}

}  // namespace qlk::exchange
