#include "exchange/domain/AddressSplit.h"

#include <initializer_list>
#include <string_view>

#include "core/domain/RegionCharacters.h"
#include "platform/text/SysUtils.h"

namespace qlk::exchange {

namespace {

constexpr std::size_t kNone = std::string::npos;

// The end of the first `marker` in `s` (UTF-8 keeps whole-character matches on character
// boundaries), kNone when it does not occur.
std::size_t EndOf(std::string_view s, std::string_view marker) {
    const std::size_t at = s.find(marker);
    return at == kNone ? kNone : at + marker.size();
}

bool HoldsAny(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (Contains(text, w)) return true;
    return false;
}

// `s` without the blanks and control characters at its ends, as a view of the same text.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Cuts the part ending at the first marker whose prefix holds none of its exclusions.
struct Candidate {
    std::string_view marker;
    std::initializer_list<std::string_view> excluded;
};

bool CutFirst(std::string_view& s, std::initializer_list<Candidate> candidates, std::string_view& part) {
    for (const Candidate& c : candidates) {
        const std::size_t end = EndOf(s, c.marker);
        if (end == kNone || HoldsAny(s.substr(0, end), c.excluded)) continue;
        part = s.substr(0, end);
        s = Trimmed(s.substr(end));
        return true;
    }
    part = {};
    return false;
}

bool IsMunicipality(const std::string& name) {
    return name == "北京市" || name == "上海市" || name == "天津市" || name == "重庆市";
}

}  // namespace

AddressParts SplitImportAddress(const std::string& address, const DistrictsOfCity& districtsOf) {
    AddressParts parts;
    // Region names are read in the region table's characters; the town and the detail keep the
    // order's own, found at the same place in the address.
    const std::string simplified = qlk::core::SimplifiedRegionCharacters(address);
    auto own = [&](std::string_view part) { return address.substr(part.data() - simplified.data(), part.size()); };
    std::string_view s = simplified;

    // Province: the first marker kind that occurs decides, not the first position.
    std::size_t end = kNone;
    for (std::string_view marker : {"省", "自治区", "市"})
        if ((end = EndOf(s, marker)) != kNone) break;
    if (end != kNone) {
        parts.province = s.substr(0, end);
        s = Trimmed(s.substr(end));
    }

    // City: a municipality is its own city, whose repeated name is only dropped.
    end = EndOf(s, "自治州");
    if (end == kNone) end = EndOf(s, "市");
    auto prefix = [&] { return s.substr(0, end == kNone ? 0 : end); };
    if (end == kNone || Contains(prefix(), "盟")) end = EndOf(s, "盟");
    if (end == kNone || Contains(prefix(), "地区") || Contains(prefix(), "县")) end = EndOf(s, "地区");
    if (IsMunicipality(parts.province)) {
        if (end != kNone && s.substr(0, end) == parts.province) s.remove_prefix(end);
        parts.city = parts.province;
    } else if (end != kNone) {
        parts.city = s.substr(0, end);
        s = Trimmed(s.substr(end));
    }

    const std::string known = districtsOf ? KnownDistrictAtStart(districtsOf(parts.city).names, s) : std::string();
    std::string_view district;
    if (!known.empty()) {
        parts.district = known;
        s = Trimmed(s.substr(known.size()));
    } else {
        CutFirst(s,
                 {{"县", {"区", "市", "旗"}},
                  {"区", {"县", "市", "旗"}},
                  {"市", {"县", "区", "旗"}},
                  {"旗", {"县", "区", "市"}}},
                 district);
        parts.district = district;
    }
    std::string_view town;
    if (CutFirst(s, {{"镇", {"乡", "街道"}}, {"乡", {"镇", "街道"}}, {"街道", {"乡", "镇"}}}, town)) {
        parts.town = own(town);
        parts.detail = parts.town + own(s);
    } else {
        parts.detail = own(s);
    }
    return parts;
}

}  // namespace qlk::exchange
