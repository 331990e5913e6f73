// Courier branch lookup from the order-detail window: each courier button opens that company's
// branch-query page in the courier-website window, prepared with the recipient's address (the
// piece of it the page steps paste, and the step to start from), or, where pages do not open
// inside the program, a web search for the company.
#include <QString>

#include <functional>
#include <string>

#include "contents/CourierSites.h"
#include "contents/Unit7.h"
#include "contents/Unit8.h"
#include "platform/net/Deploy.h"
#include "platform/os/System.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/QtText.h"

namespace qlk::contents {

std::string CourierSite(const std::string& key) {
    std::string site = Deploy().Address("couriers", key);
    if (site.back() != '/') site += '/';
    return site;
}

std::string ShentongImageHost() { return Deploy().HostAndFolder("couriers", "sto_images"); }

std::string CourierQueryEncoded(const std::string& text) {
    static const std::string kReserved = " *#%<>&=+?/";
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || kReserved.find(c) != std::string::npos) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace qlk::contents

namespace {

using qlk::contents::CourierQueryEncoded;
using qlk::contents::CourierSite;

using qlk::vcl::Q;
using qlk::vcl::S;

std::string LastCharacter(const std::string& text) { return S(Q(text).right(1)); }
// The district without its last character once it is five bytes or more in GBK.
std::string DistrictStem(const std::string& district) {
    return qlk::gbk::FromUtf8(district).size() < 5 ? district : WithoutLastCharacter(district);
}

std::string ReplaceAll(std::string text, const std::string& part) {
    for (size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
    return text;
}

struct Address {
    std::string province, city, district;
};

Address AddressShown(TForm7& window) { return {window.Edit6->Text(), window.Edit7->Text(), window.Edit8->Text()}; }

void SetClipboard(const std::string& text) { Clipboard()->SetAsText(text); }

// The common frame of every courier button. `prepare` puts the page's piece of the address into
// the clipboard and sets the step; `page` is the query page below the company's site.
void Lookup(const std::string& company, const std::string& siteKey, const std::string& page,
            const std::function<void()>& prepare, bool rootWithoutSlash = false) {
    Form8->QueryText = company;
    if (EmbeddedCourierPages != 1) {
        qlk::os::OpenDocument(TForm8::SearchAddress(Form8->QueryText));
        return;
    }
    if (prepare) prepare();
    const std::string site = CourierSite(siteKey);
    Form8->CppWebBrowser1->Navigate(site + page);
    std::string root = site;
    if (root.rfind("https://", 0) == 0) root = "http://" + root.substr(8);
    if (rootWithoutSlash) root.pop_back();
    Form8->PageUrl = root;
    Form8->Show();
}

}  // namespace

void TForm7::SpeedButton6Click(TObject*) {
    const Address a = AddressShown(*this);
    // Prepared even when the search opens instead of the page.
    if (LastCharacter(a.district) != "区") {
        SetClipboard(DistrictStem(a.district));
        Form8->PageStep = 1;
    } else {
        Form8->PageStep = 0;
        if (Contains(a.district, "矿")) {
            Form8->PageStep = 1;
            SetClipboard(a.district == "矿区" && a.city == "大同市" ? std::string("大同矿新区")
                         : a.district == "矿区"                     ? std::string("矿区")
                                                                    : S(Q(a.district).left(2)));
        }
    }
    Lookup("中通", "zto",
           "GuestService/SiteQuery?Province=" + CourierQueryEncoded(a.province) + "-" + CourierQueryEncoded(a.city),
           nullptr);
}

void TForm7::SpeedButton4Click(TObject*) {
    Lookup("申通", "sto", "Service/CustomerService?active_li=2&active_span=23", [] { Form8->PageStep = 1; });
}

void TForm7::SpeedButton5Click(TObject*) {
    const Address a = AddressShown(*this);
    Lookup("百世", "best", "Site/Query", [a] {
        if (LastCharacter(a.district) == "区") {
            SetClipboard(a.city);
            Form8->PageStep = 1;
            if (Contains(a.district, "矿")) {
                Form8->PageStep = 2;
                SetClipboard(a.district == "矿区"
                                 ? a.district
                                 : S(Q(a.district).chopped(std::min<qsizetype>(2, Q(a.district).size()))));
            }
        } else {
            SetClipboard(a.district);
            Form8->PageStep = 2;
        }
    });
}

void TForm7::SpeedButton7Click(TObject*) {
    Lookup("圆通", "yto", "express/service/querysupport/branchsearch.html", nullptr);
}

void TForm7::SpeedButton8Click(TObject*) {
    const std::string district = Edit8->Text();
    Lookup("韵达", "yunda", "cn/fuwuwangdian.php", [district] {
        SetClipboard(district);
        Form8->PageStep = 1;
    });
}

void TForm7::SpeedButton11Click(TObject*) {
    const Address a = AddressShown(*this);
    Lookup("天天", "tiantian", "staticFiles/pages/queryNetwork.html", [a] {
        Form8->PageStep = LastCharacter(a.district) != "区" && DistrictStem(a.district) != WithoutLastCharacter(a.city);
    });
}

void TForm7::SpeedButton9Click(TObject*) { Lookup("顺丰", "sf", "cn/sc/dynamic_function/store/", nullptr); }

void TForm7::SpeedButton10Click(TObject*) { Lookup("宅急送", "zjs", "psqycx/index.jhtml", nullptr); }

void TForm7::SpeedButton12Click(TObject*) {
    const Address a = AddressShown(*this);
    std::string province = a.province;
    for (const char* part : {"省", "壮族自治区", "维吾尔自治区", "自治区", "特别行政区"})
        province = ReplaceAll(province, part);
    // This site reads its parameters decoded twice.
    Lookup("优速", "uc",
           "service/queryCity.html?city=" + CourierQueryEncoded(CourierQueryEncoded(a.city)) +
               "&province=" + CourierQueryEncoded(CourierQueryEncoded(province)),
           [a] {
               SetClipboard(DistrictStem(a.district));
               Form8->PageStep = 1;
           });
}

void TForm7::SpeedButton13Click(TObject*) {
    const std::string district = Edit8->Text();
    Lookup(
        "快捷", "fast", "customer/sitequery",
        [district] {
            SetClipboard(district);
            Form8->PageStep = 0;
        },
        true);
}

void TForm7::SpeedButton16Click(TObject*) {
    const Address a = AddressShown(*this);
    Lookup("德邦", "deppon", "mail/network", [a] { SetClipboard(a.province + "-" + a.city + "-" + a.district); });
}
