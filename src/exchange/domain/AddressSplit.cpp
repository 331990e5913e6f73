#include "exchange/domain/AddressSplit.h"

#include <initializer_list>
#include <string_view>

#include "platform/text/SysUtils.h"

namespace qlk::exchange {

namespace {

constexpr std::size_t kNone = std::string::npos;

// The end of the first `marker` in `s` (UTF-8 keeps whole-character matches on character
// boundaries), kNone when it does not occur.
std::size_t EndOf(const std::string& s, std::string_view marker) {
    const std::size_t at = s.find(marker);
    return at == kNone ? kNone : at + marker.size();
}

bool HoldsAny(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (Contains(text, w)) return true;
    return false;
}

// Cuts the part ending at the first marker whose prefix holds none of its exclusions.
struct Candidate {
    std::string_view marker;
    std::initializer_list<std::string_view> excluded;
};

bool CutFirst(std::string& s, std::initializer_list<Candidate> candidates, std::string& part) {
    for (const Candidate& c : candidates) {
        const std::size_t end = EndOf(s, c.marker);
        if (end == kNone || HoldsAny(std::string_view(s).substr(0, end), c.excluded)) continue;
        part = s.substr(0, end);
        s = Trim(std::string_view(s).substr(end));
        return true;
    }
    part.clear();
    return false;
}

bool IsMunicipality(const std::string& name) {
    return name == "北京市" || name == "上海市" || name == "天津市" || name == "重庆市";
}

}  // namespace

AddressParts SplitImportAddress(const std::string& address, const DistrictsOfCity& districtsOf) {
    AddressParts parts;
    std::string s = address;

    // Province: the first marker kind that occurs decides, not the first position.
    std::size_t end = kNone;
    for (std::string_view marker : {"省", "自治区", "市"})
        if ((end = EndOf(s, marker)) != kNone) break;
    if (end != kNone) {
        parts.province = s.substr(0, end);
        s = Trim(std::string_view(s).substr(end));
    }

    // City: a municipality is its own city, whose repeated name is only dropped.
    end = EndOf(s, "自治州");
    if (end == kNone) end = EndOf(s, "市");
    auto prefix = [&] { return std::string_view(s).substr(0, end == kNone ? 0 : end); };
    if (end == kNone || Contains(prefix(), "盟")) end = EndOf(s, "盟");
    if (end == kNone || Contains(prefix(), "地区") || Contains(prefix(), "县")) end = EndOf(s, "地区");
    if (IsMunicipality(parts.province)) {
        if (end != kNone && s.compare(0, end, parts.province) == 0) s.erase(0, end);
        parts.city = parts.province;
    } else if (end != kNone) {
        parts.city = s.substr(0, end);
        s = Trim(std::string_view(s).substr(end));
    }

    const std::string known = districtsOf ? KnownDistrictAtStart(districtsOf(parts.city).names, s) : std::string();
    if (!known.empty()) {
        parts.district = known;
        s = Trim(std::string_view(s).substr(known.size()));
    } else {
        CutFirst(s,
                 {{"县", {"区", "市", "旗"}},
                  {"区", {"县", "市", "旗"}},
                  {"市", {"县", "区", "旗"}},
                  {"旗", {"县", "区", "市"}}},
                 parts.district);
    }
    if (CutFirst(s, {{"镇", {"乡", "街道"}}, {"乡", {"镇", "街道"}}, {"街道", {"乡", "镇"}}}, parts.town))
        parts.detail = parts.town + s;
    else
        parts.detail = s;
    return parts;
}

}  // namespace qlk::exchange
