#pragma once
// Addresses of the platforms' grant, registration and e-waybill pages and of the maker's entry
// pages that lead to them. Hosts and keys are deployment values (deploy.ini [grant] and [keys]);
// `makerRoot` is the maker's host root, an address ending in "/", appended to without encoding.
#include <string>

namespace qlk::shops {

// Each page base is "scheme://host[:port]/" with an optional folder, ending in "/".
struct GrantHosts {
    std::string taobaoLogin;
    std::string taobaoOAuth;
    std::string taobaoWaybill;
    // The whole Taobao entry address: the login page that leads to the program's application and
    // ends on a page of the maker's host reached with "?code".
    std::string taobaoEntry;
    std::string cainiaoLogin;
    std::string cainiaoGrantPage;  // plain http in the grant address
    std::string cainiaoLcp;        // where a grant-page error is sent back to the grant page
    std::string cainiaoMember;
    std::string cainiaoSite;        // the e-waybill subscription page
    std::string cainiaoRegistered;  // where a finished registration lands
    std::string pddMerchant;
    std::string pddWaybill;
    std::string taobaoAppKey;
    std::string cainiaoIsvKey;
    std::string pddClientIdA;
    std::string pddClientIdB;

    // The values in force (deploy.ini beside the program).
    static GrantHosts FromDeploy();
};

// Every byte but the unreserved characters as %XX (upper-case hex).
std::string PercentEncode(const std::string& text);

std::string TaobaoGrantAddress(const GrantHosts& hosts, const std::string& makerRoot);
std::string CainiaoRegistrationEntry(const std::string& makerRoot, const std::string& deviceCode);
std::string CainiaoGrantEntry(const std::string& makerRoot, const std::string& deviceCode);
// The Cainiao login page that leads on to the grant page; "login.html" as the grant address,
// "login" where a finished registration is led on.
std::string CainiaoGrantAddress(const GrantHosts& hosts, const std::string& makerRoot);
std::string CainiaoLoginAfterRegistration(const GrantHosts& hosts, const std::string& makerRoot);
// The grant page itself on the LCP host, for a grant-page error.
std::string CainiaoLcpGrantPage(const GrantHosts& hosts, const std::string& makerRoot);
std::string PddShopGrantAddress(const GrantHosts& hosts, const std::string& makerRoot);
std::string PddWaybillGrantAddress(const GrantHosts& hosts, const std::string& makerRoot);

std::string TaobaoActivationPage(const GrantHosts& hosts);    // copied
std::string TaobaoActivationOpened(const GrantHosts& hosts);  // through the login page
std::string CainiaoActivationOpened(const GrantHosts& hosts);
std::string CainiaoActivationCopied(const GrantHosts& hosts);
std::string PddActivationAddress(const GrantHosts& hosts);

// The code text a "?code" redirect page of the maker's server presents: after "token:", up to
// the first "</p>" (or "</P>"), with the first "&amp;" read as "&".
std::string CodeTextOfRedirectPage(const std::string& source);
// The Cainiao access code of the page `cocode.jsp`: what its script writes into `fe_text`, or
// else what follows "accessCode=" up to the first "&" of the page.
std::string AccessCodeOfCocodePage(const std::string& source);

// Scheme, host and port of an absolute address, lower-cased ("http://127.0.0.1:80"); empty when
// the text is no absolute address. Ports left out count as the scheme's default.
std::string OriginOf(const std::string& address);
// Whether `address` lies on the origin of `base` and below its folder.
bool LiesBelow(const std::string& address, const std::string& base);

}  // namespace qlk::shops
