#include "platform/text/DoubleByteReadings.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/text/Gbk.h"

namespace qlk::text {

namespace {

using Encoding = DoubleByteReadings::Encoding;

enum class Weight { Neutral, Common, Rare };

bool Within(int b, int low, int high) { return b >= low && b <= high; }

// GBK: the first level of GB2312 holds the 3,755 common characters, its second level the less
// common ones. Kana (with their marks), Greek and Cyrillic are as common as Han in orders of goods
// named in those scripts (a shop of Japanese goods, a Russian export); punctuation, full-width
// letters and the extension's characters (traditional forms, names' rarer characters) are
// neither. The user-defined areas and codes GBK leaves empty are rare.
bool GbkLead(int b) { return Within(b, 0x81, 0xFE); }
bool GbkTrail(int b) { return Within(b, 0x40, 0xFE) && b != 0x7F; }
Weight GbkSingle(int b) { return b == 0x80 ? Weight::Neutral : Weight::Rare; }  // 0x80: the euro sign
Weight GbkOtherScripts(int lead, int trail) {
    switch (lead) {
    case 0xA4: return trail <= 0xF3 ? Weight::Common : Weight::Rare;  // hiragana
    case 0xA5: return trail <= 0xF6 ? Weight::Common : Weight::Rare;  // katakana
    case 0xA6: return Within(trail, 0xA1, 0xB8) || Within(trail, 0xC1, 0xD8) ? Weight::Common : Weight::Neutral;
    case 0xA7: return Within(trail, 0xA1, 0xC1) || Within(trail, 0xD1, 0xF1) ? Weight::Common : Weight::Rare;
    case 0xA8: return trail <= 0xC0 || Within(trail, 0xC5, 0xE9) ? Weight::Neutral : Weight::Rare;  // pinyin, bopomofo
    default: return Within(trail, 0xA4, 0xEF) ? Weight::Neutral : Weight::Rare;                     // box drawing
    }
}
Weight GbkPair(int lead, int trail) {
    if (trail < 0xA1) {
        if (Within(lead, 0xA1, 0xA7)) return Weight::Rare;  // user-defined
        // The kana's marks: ー ゛ ゜ ヽ ヾ 〆 ゝ ゞ.
        if (lead == 0xA9 && Within(trail, 0x60, 0x67)) return Weight::Common;
        return Weight::Neutral;
    }
    if (Within(lead, 0xB0, 0xD6) || (lead == 0xD7 && trail < 0xFA)) return Weight::Common;
    if (Within(lead, 0xD8, 0xF7) || Within(lead, 0xA1, 0xA3) || Within(lead, 0x81, 0xA0)) return Weight::Neutral;
    if (Within(lead, 0xA4, 0xA9)) return GbkOtherScripts(lead, trail);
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

// A reading as a table of steps: from the state (no lead byte waiting, or which one) and the next
// byte, the state after it and what the byte tallies. Lead bytes whose pairs weigh alike are one
// state, so that a table is small enough to stay at hand; the readings then go through a text side
// by side, without a branch per byte.
struct Step {
    std::uint8_t next = 0;  // the state after the byte; 0: no lead byte waiting
    std::uint8_t common = 0, rare = 0;
};

class StepTable {
public:
    explicit StepTable(const Rules& rules) {
        std::vector<std::array<Weight, 256>> pairWeights;  // of each state with a lead byte waiting
        std::array<std::uint8_t, 256> stateOfLead{};
        for (int lead = 0x80; lead < 256; ++lead) {
            if (!rules.lead(lead)) continue;
            std::array<Weight, 256> weights{};
            for (int b = 0; b < 256; ++b) weights[b] = rules.trail(b) ? rules.pair(lead, b) : Weight::Rare;
            auto same = std::find(pairWeights.begin(), pairWeights.end(), weights);
            if (same == pairWeights.end()) same = pairWeights.insert(same, weights);
            stateOfLead[lead] = static_cast<std::uint8_t>(1 + (same - pairWeights.begin()));
        }
        auto tally = [](Step& step, Weight weight) {
            step.common += weight == Weight::Common;
            step.rare += weight == Weight::Rare;
        };
        steps_.resize((pairWeights.size() + 1) * 256);
        for (std::size_t state = 0; state <= pairWeights.size(); ++state)
            for (int b = 0; b < 256; ++b) {
                Step& step = steps_[state * 256 + b];
                if (state > 0) {
                    if (rules.trail(b)) {
                        tally(step, pairWeights[state - 1][b]);
                        continue;
                    }
                    // The lead byte is no pair: the byte is read again on its own.
                    tally(step, Weight::Rare);
                }
                if (b < 0x80) continue;
                if (rules.lead(b))
                    step.next = stateOfLead[b];
                else
                    tally(step, rules.single(b));
            }
    }
    const Step& Of(unsigned state, unsigned char b) const { return steps_[state * 256 + b]; }

private:
    std::vector<Step> steps_;
};

const StepTable& TableOf(Encoding encoding) {
    static const StepTable tables[] = {
        StepTable({GbkLead, GbkTrail, GbkSingle, GbkPair}),
        StepTable({Big5Lead, Big5Trail, Big5Single, Big5Pair}),
        StepTable({SjisLead, SjisTrail, SjisSingle, SjisPair}),
    };
    return tables[static_cast<int>(encoding)];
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
    constexpr int kReadings = 3;
    const StepTable* tables[kReadings];
    unsigned state[kReadings];
    Count count[kReadings];
    for (int r = 0; r < kReadings; ++r) {
        tables[r] = &TableOf(static_cast<Encoding>(r));
        state[r] = readings_[r].state;
        count[r] = readings_[r].count;
    }
    for (std::size_t at = 0; at < piece.size();) {
        // Runs of ASCII outside a pair weigh nothing.
        if ((state[0] | state[1] | state[2]) == 0) {
            at = gbk::AsciiRunEnd(piece, at);
            if (at == piece.size()) break;
        }
        const auto b = static_cast<unsigned char>(piece[at++]);
        for (int r = 0; r < kReadings; ++r) {
            const Step& step = tables[r]->Of(state[r], b);
            state[r] = step.next;
            count[r].common += step.common;
            count[r].rare += step.rare;
        }
    }
    for (int r = 0; r < kReadings; ++r) {
        readings_[r].state = state[r];
        readings_[r].count = count[r];
    }
}

bool DoubleByteReadings::CommonInGbk(unsigned char lead, unsigned char trail) {
    return GbkLead(lead) && GbkTrail(trail) && GbkPair(lead, trail) == Weight::Common;
}

bool DoubleByteReadings::RareInGbk(unsigned char lead, unsigned char trail) {
    return !GbkLead(lead) || !GbkTrail(trail) || GbkPair(lead, trail) == Weight::Rare;
}

DoubleByteReadings::Verdict DoubleByteReadings::Judge() const {
    const std::int64_t gbk = Score(Of(Encoding::Gbk));
    Verdict verdict;
    std::int64_t best = gbk, doubtful = gbk;
    for (const Encoding other : {Encoding::Big5, Encoding::ShiftJis}) {
        const Count count = Of(other);
        const std::int64_t score = Score(count);
        if (score <= gbk || count.common == 0) continue;
        const auto margin = static_cast<std::int64_t>(std::max(kEnoughCharacters, count.common / 2));
        if (count.common >= kEnoughCharacters && score >= gbk + margin) {
            if (score <= best) continue;
            verdict.read = other;
            best = score;
        } else if (score > doubtful) {
            verdict.alsoLikely = other;
            doubtful = score;
        }
    }
    if (verdict.read != Encoding::Gbk) verdict.alsoLikely.reset();
    return verdict;
}

}  // namespace qlk::text
