#include "platform/text/DoubleByteReadings.h"

#include <algorithm>
#include <utility>

namespace qlk::text {

namespace {

using Encoding = DoubleByteReadings::Encoding;

enum class Weight { Neutral, Common, Rare };

bool Within(int b, int low, int high) { return b >= low && b <= high; }

// GBK: the first level of GB2312 holds the 3,755 common characters, its second level the less
// common ones; punctuation and full-width letters are neither. Kana, Greek, box drawing, the
// extension's rare characters and the user-defined areas are rare in Chinese orders.
bool GbkLead(int b) { return Within(b, 0x81, 0xFE); }
bool GbkTrail(int b) { return Within(b, 0x40, 0xFE) && b != 0x7F; }
Weight GbkSingle(int b) { return b == 0x80 ? Weight::Neutral : Weight::Rare; }  // 0x80: the euro sign
Weight GbkPair(int lead, int trail) {
    if (trail < 0xA1) return Weight::Rare;
    if (Within(lead, 0xB0, 0xD6) || (lead == 0xD7 && trail < 0xFA)) return Weight::Common;
    if (Within(lead, 0xD8, 0xF7) || Within(lead, 0xA1, 0xA3)) return Weight::Neutral;
    return Weight::Rare;
}

// Big5: its frequently used characters (A440-C67E) first, the less frequent ones (C940-F9D5) next.
bool Big5Lead(int b) { return Within(b, 0x81, 0xFE); }
bool Big5Trail(int b) { return Within(b, 0x40, 0x7E) || Within(b, 0xA1, 0xFE); }
Weight Big5Single(int) { return Weight::Rare; }
Weight Big5Pair(int lead, int trail) {
    if (Within(lead, 0xA4, 0xC5) || (lead == 0xC6 && trail <= 0x7E)) return Weight::Common;
    if (Within(lead, 0xC9, 0xF8) || (lead == 0xF9 && trail <= 0xD5) || Within(lead, 0xA1, 0xA3)) return Weight::Neutral;
    return Weight::Rare;
}

// Shift-JIS: kana and the first level of JIS X 0208 (889F-9872) are the common characters of
// Japanese names and places; a lone byte from A1 is a half-width kana, which orders hardly hold.
bool SjisLead(int b) { return Within(b, 0x81, 0x9F) || Within(b, 0xE0, 0xFC); }
bool SjisTrail(int b) { return Within(b, 0x40, 0x7E) || Within(b, 0x80, 0xFC); }
Weight SjisSingle(int) { return Weight::Rare; }
Weight SjisPair(int lead, int trail) {
    if (lead == 0x81) return Weight::Neutral;
    if (lead == 0x82)
        return Within(trail, 0x9F, 0xF1) ? Weight::Common : Within(trail, 0x4F, 0x9A) ? Weight::Neutral : Weight::Rare;
    if (lead == 0x83) return Within(trail, 0x40, 0x96) ? Weight::Common : Weight::Rare;
    if ((lead == 0x88 && trail >= 0x9F) || Within(lead, 0x89, 0x97) || (lead == 0x98 && trail <= 0x72))
        return Weight::Common;
    if ((lead == 0x98 && trail >= 0x9F) || Within(lead, 0x99, 0x9F) || Within(lead, 0xE0, 0xE9) ||
        (lead == 0xEA && trail <= 0xA4))
        return Weight::Neutral;
    return Weight::Rare;
}

struct Rules {
    bool (*lead)(int);
    bool (*trail)(int);
    Weight (*single)(int);
    Weight (*pair)(int, int);
};

constexpr Rules kRules[] = {
    {GbkLead, GbkTrail, GbkSingle, GbkPair},
    {Big5Lead, Big5Trail, Big5Single, Big5Pair},
    {SjisLead, SjisTrail, SjisSingle, SjisPair},
};

void Tally(DoubleByteReadings::Count& count, Weight weight) {
    count.common += weight == Weight::Common;
    count.rare += weight == Weight::Rare;
}

// A reading is taken over GBK's only on this many common characters at least, and by a margin of
// this many, or half its common characters where that is more: a name or two decides nothing.
constexpr std::uint64_t kEnoughCharacters = 8;
// A rare character (or a byte the reading cannot take) outweighs a common one threefold.
constexpr std::int64_t kRareWeight = 3;

std::int64_t Score(DoubleByteReadings::Count count) {
    return static_cast<std::int64_t>(count.common) - kRareWeight * static_cast<std::int64_t>(count.rare);
}

}  // namespace

void DoubleByteReadings::Add(std::string_view piece) {
    if (seen_ >= kSampleBytes) return;
    piece = piece.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), kSampleBytes - seen_)));
    seen_ += piece.size();
    for (int r = 0; r < 3; ++r) {
        const Rules& rules = kRules[r];
        Reading& reading = readings_[r];
        for (const char c : piece) {
            const int b = static_cast<unsigned char>(c);
            if (reading.lead >= 0) {
                const int lead = std::exchange(reading.lead, -1);
                if (rules.trail(b)) {
                    Tally(reading.count, rules.pair(lead, b));
                    continue;
                }
                Tally(reading.count, Weight::Rare);
            }
            if (b < 0x80) continue;
            if (rules.lead(b))
                reading.lead = b;
            else
                Tally(reading.count, rules.single(b));
        }
    }
}

bool DoubleByteReadings::CommonInGbk(unsigned char lead, unsigned char trail) {
    return GbkLead(lead) && GbkTrail(trail) && GbkPair(lead, trail) == Weight::Common;
}

bool DoubleByteReadings::RareInGbk(unsigned char lead, unsigned char trail) {
    return !GbkLead(lead) || !GbkTrail(trail) || GbkPair(lead, trail) == Weight::Rare;
}

DoubleByteReadings::Encoding DoubleByteReadings::Likeliest() const {
    const std::int64_t gbk = Score(Of(Encoding::Gbk));
    Encoding likeliest = Encoding::Gbk;
    std::int64_t best = gbk;
    for (const Encoding other : {Encoding::Big5, Encoding::ShiftJis}) {
        const Count count = Of(other);
        const auto margin = static_cast<std::int64_t>(std::max(kEnoughCharacters, count.common / 2));
        if (count.common < kEnoughCharacters || Score(count) < gbk + margin || Score(count) <= best) continue;
        likeliest = other;
        best = Score(count);
    }
    return likeliest;
}

}  // namespace qlk::text
