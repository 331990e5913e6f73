#pragma once
// Order numbers of imported orders that bring none of their own: the server-clock seconds, three
// digits of the run's row counter and the last two digits of the tick count, 15 characters.
// Rows come far faster than one a second, so the seconds part is kept unique instead of read
// off the clock: it never goes back, moves on when the counter's three digits start a new
// thousand, and a run starts after the last second the run before it used.
#include <cstdint>
#include <mutex>
#include <string>

namespace qlk::exchange {

class ImportKeys {
public:
    // A run begins; its first key takes a second after every key made before.
    void BeginRun();
    // The key of row `counter` (1-based) at server time `nowSeconds` and tick `tick`.
    std::string Next(int counter, std::int64_t nowSeconds, std::uint64_t tick);

private:
    std::mutex mutex_;
    std::int64_t lastSecond_ = 0;
    std::int64_t floor_ = 0;
    int thousand_ = -1;
};

// The one maker every import road shares for the whole run of the program.
ImportKeys& SharedImportKeys();

}  // namespace qlk::exchange
