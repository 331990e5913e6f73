#include "exchange/domain/AddressPasses.h"

#include <initializer_list>
#include <string_view>

#include "core/domain/RegionCharacters.h"
#include "exchange/domain/GbkText.h"
#include "orders/domain/RecipientAddress.h"
#include "platform/text/SysUtils.h"

namespace qlk::exchange {

namespace {

bool IsMunicipalityStart(const std::string& text) {
    const std::string head = GbkPrefix(text, 4);
    return head == "北京" || head == "上海" || head == "天津" || head == "重庆";
}

std::string ReplaceFirst(const std::string& text, std::string_view from, std::string_view to) {
    return StringReplace(text, from, to, ReplaceFlags::First);
}

bool HoldsAny(const std::string& text, std::initializer_list<std::string_view> words) {
    for (auto w : words)
        if (Contains(text, w)) return true;
    return false;
}

// The address with the municipalities at its start written one way: 北京 and 北京市市 as 北京市,
// 北京市北京市 once.
std::string NormaliseMunicipalities(const std::string& address) {
    std::string head = GbkPrefix(address, 12);
    const std::string tail = address.substr(head.size());
    for (const char* city : {"北京", "上海", "天津", "重庆"}) {
        const std::string name = std::string(city) + "市";
        head = ReplaceFirst(head, city, name);
        head = ReplaceFirst(head, name + "市", name);
        head = ReplaceFirst(head, name + name, name);
    }
    return head + tail;
}

// Province of the address's front, cutting it off `rest`.
std::string TakeProvince(std::string& rest) {
    const GbkText r(rest);
    int p = r.Find("省") + 2;
    if (p == 2 || p > 10) p = r.Find("自治区") + 6;
    if (p == 6) {
        p = 4;
        for (const char* city : {"北京", "天津", "上海", "重庆"})
            if (p == 4 || p > 8) p = r.Find(city) + 4;
        if (p == 4 || p > 8) p = r.Find(" ");
    }
    std::string province;
    if (p != 0 && p <= 18) {
        province = r.Sub(1, p - 1);
        if (p <= 5)
            province += "市";  // a municipality at the very start stays in the text as its city
        else
            rest = r.From(p);
    }
    rest = Trim(rest);
    return province;
}

// What `own` holds where `part` stands in `simplified`, its text with the region names made
// simplified: the two differ only in equal-width characters and in the municipality at their
// start, so a place counted from their ends is the same place. `part` ends at or before `end`.
std::string OwnText(const std::string& own, const std::string& simplified, const std::string& part, std::size_t end) {
    if (part.empty() || end < part.size()) return part;
    const std::size_t at = simplified.rfind(part, end - part.size());
    if (at == std::string::npos || simplified.size() - at > own.size()) return part;
    return own.substr(own.size() - (simplified.size() - at), part.size());
}

}  // namespace

void FirstAddressPass(ImportRow& row, std::string& previous, RegionTable& regions) {
    std::string address = row.Text("地址");
    if (address.empty()) {
        address = previous;
        if (!address.empty()) row.Set("地址", address);
    }
    if (address.empty()) {
        for (const char* column : {"省", "城市", "区"}) {
            const std::string text = row.Text(column);
            const std::string simplifiedText = qlk::core::SimplifiedRegionCharacters(text);
            if (simplifiedText != text) row.Set(column, simplifiedText);
        }
        if (row.Text("省").empty()) row.Set("省", row.Text("城市"));
        return;
    }
    previous = NormaliseMunicipalities(address);
    // Region names are read in the region table's characters; the town and the detail keep the
    // order's own.
    const std::string simplified = NormaliseMunicipalities(qlk::core::SimplifiedRegionCharacters(previous));
    std::string rest = simplified;
    std::string province = TakeProvince(rest);

    // City.
    GbkText r(rest);
    int p = r.Find("自治州") + 6;
    if (p == 6) p = r.Find("市") + 2;
    if (p == 2 || Contains(r.Sub(1, p - 1), "盟")) p = r.Find("盟") + 2;
    if (p == 2 || HoldsAny(r.Sub(1, p - 1), {"地区", "县"})) p = r.Find("地区") + 4;
    if (p == 4) p = r.Find("县") + 2;
    if (p == 2) p = r.Find(" ") + 1;
    const bool noCity = p == 1;
    std::string city = Trim(r.Sub(1, p - 1));

    if (province.empty()) {
        // A province taken from the city's name: the whole of a three-character one, else the
        // first two characters, looked up by the cities that start with them.
        const std::string three = r.Sub(1, 6);
        int cityStart = 5;
        if (three == "内蒙古" || three == "黑龙江") {
            province = three;
            cityStart = 7;
        } else {
            province = r.Sub(1, 4);
            if (province == "张家" || province == "阿拉") {
                province = three;
                cityStart = 7;
            }
        }
        city = Trim(GbkText(city).From(cityStart));
        if (noCity) p = cityStart;
        if (cityStart == 5 || (province != "内蒙古" && province != "黑龙江")) {
            if (auto found = regions.CityStartingWith(province)) {
                province = found->province;
                city = found->city;
            }
        }
        rest = r.From(p);
    } else if (IsMunicipalityStart(province)) {
        if (GbkPrefix(city, 4) == GbkPrefix(province, 4))
            rest = r.From(p);
        else
            city = province;
    } else {
        city = r.Sub(1, p - 1);
        rest = Trim(r.From(p));
    }
    row.Set("省", province);
    row.Set("城市", city);

    // District: one the region table knows under the city, else the first marker whose prefix
    // holds none of the others; 小区 is no district.
    r = GbkText(rest);
    std::string district = KnownDistrictAtStart(regions.DistrictsOf(city).names, rest);
    if (!district.empty()) rest = Trim(std::string_view(rest).substr(district.size()));
    const struct {
        const char* marker;
        std::initializer_list<std::string_view> others;
    } districts[] = {
        {"县", {"区", "市", "旗"}}, {"区", {"县", "市", "旗"}}, {"市", {"区", "县", "旗"}}, {"旗", {"县", "市", "区"}}};
    for (const auto& d : districts) {
        if (!district.empty()) break;
        p = r.Find(d.marker) + 2;
        if (p <= 2 || HoldsAny(r.Sub(1, p - 1), d.others)) continue;
        if (std::string_view(d.marker) == "区" && r.Sub(p - 4, p - 3) == "小") continue;
        district = r.Sub(1, p - 1);
        rest = Trim(r.From(p));
        break;
    }
    for (const char* city : {"重庆", "北京", "天津", "上海"}) district = ReplaceFirst(district, city, "");
    row.Set("区", district);

    r = GbkText(rest);
    std::string town;
    const struct {
        const char* marker;
        int length;
        std::initializer_list<std::string_view> others;
    } towns[] = {{"镇", 2, {"乡", "街道"}}, {"乡", 2, {"镇", "街道"}}, {"街道", 4, {"乡", "镇"}}};
    for (const auto& t : towns) {
        p = r.Find(t.marker) + t.length;
        if (p <= t.length || HoldsAny(r.Sub(1, p - 1), t.others)) continue;
        town = r.Sub(1, p - 1);
        rest = Trim(r.From(p));
        break;
    }
    const std::string ownRest = OwnText(previous, simplified, rest, simplified.size());
    const std::size_t restAt = rest.empty() ? simplified.size() : simplified.rfind(rest);
    town = OwnText(previous, simplified, town, restAt);
    row.Set("town", town);
    row.Set("详细地址", town + ownRest);
}

void SecondAddressPass(ImportRow& row, RegionTable& regions) {
    if (row.Text("详细地址").empty()) row.Set("详细地址", row.Text("town").empty() ? "　" : row.Text("town"));
    if (row.Text("区").empty()) {
        const std::string city = row.Text("城市");
        const auto& districts = regions.DistrictsOf(city).names;
        if (!districts.empty()) {
            row.Set("国家", districts.size() >= 2 ? districts[1] : districts[0]);
        } else if (auto found = regions.DistrictNamed(city)) {
            row.Set("城市", found->city);
            row.Set("区", found->district);
        }
    }
    for (const char* column : {"城市", "区"}) {
        const std::string text = row.Text(column);
        const std::string clean = StringReplace(StringReplace(text, ",", ""), "，", "");
        if (clean != text) row.Set(column, clean);
    }
    // The detail address starts with the town when the first pass found one: the town once.
    const std::string province = row.Text("省");
    const std::string town = row.Text("town");
    const std::string detail = row.Text("详细地址");
    row.Set("地址", (IsMunicipalityStart(province) ? "" : province) + row.Text("城市") + row.Text("区") +
                        qlk::orders::DetailWithTown(town, detail));
}

}  // namespace qlk::exchange
