/*
 * Keeps each character boundary as a UTF-8 offset and a GBK offset in two parallel lists, built
 * once by the constructor. Searches and cuts find a boundary in one list by binary search and read
 * the other at the same index.
 */
#include "exchange/domain/GbkText.h"

#include <algorithm>

namespace qlk::exchange {

GbkText::GbkText(std::string utf8) : utf8_(std::move(utf8)) {
    int gbk = 0;
    for (std::size_t i = 0; i < utf8_.size();) {
        utf8Offset_.push_back(static_cast<int>(i));
        gbk_.push_back(gbk);
        const unsigned char lead = static_cast<unsigned char>(utf8_[i]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A sequence cut off by the text's end stops there, so no boundary passes the last byte.
        length = std::min(length, utf8_.size() - i);
        gbk += lead < 0x80 ? 1 : 2;
        i += length;
    }
    utf8Offset_.push_back(static_cast<int>(utf8_.size()));
    gbk_.push_back(gbk);
}

int GbkText::Find(std::string_view sub) const {
    if (sub.empty()) return 0;
    for (std::size_t at = utf8_.find(sub); at != std::string::npos; at = utf8_.find(sub, at + 1)) {
        const auto boundary = std::lower_bound(utf8Offset_.begin(), utf8Offset_.end(), static_cast<int>(at));
        if (boundary != utf8Offset_.end() && *boundary == static_cast<int>(at))
            return gbk_[boundary - utf8Offset_.begin()] + 1;
    }
    return 0;
}

std::string GbkText::Sub(int from, int to) const {
    from = std::max(from, 1);
    to = std::min(to, Length());
    if (from > to) return {};
    // First character starting at or after `from`, last one ending at or before `to`.
    const auto first = std::lower_bound(gbk_.begin(), gbk_.end(), from - 1) - gbk_.begin();
    // For "a中b" the boundaries are 0, 1, 3, 4: bytes 1 to 2 keep only "a", and bytes 2 to 2 keep
    // nothing.
    auto last = std::upper_bound(gbk_.begin(), gbk_.end(), to) - gbk_.begin() - 1;
    if (last <= first) return {};
    return utf8_.substr(utf8Offset_[first], utf8Offset_[last] - utf8Offset_[first]);
}

}  // namespace qlk::exchange
