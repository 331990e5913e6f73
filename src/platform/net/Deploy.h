#pragma once
// Deployment values read from deploy.ini beside the program: the maker's service host and its
// numeric address, web and download hosts, gateway hosts, the publisher key of updates and the
// application keys a deployment registers. No address, key or secret is compiled in: a feature
// whose address is missing says so and sends nothing, so nothing goes to whatever listens on a
// guessed port.
#include <filesystem>
#include <map>
#include <string>

#include "platform/text/SysUtils.h"

// A key, secret or address a feature needs is not set in deploy.ini; the text says so in the
// program's words.
class EDeployKeyMissing : public Exception {
public:
    explicit EDeployKeyMissing(const std::string& name);

protected:
    struct Text {
        std::string message;
    };
    explicit EDeployKeyMissing(Text text) : Exception(std::move(text.message)) {}
};

// An address key of deploy.ini holds something other than an http or https address; the text
// names the key. It goes the road of a missing key: the feature sends nothing.
class EDeployAddressRefused : public EDeployKeyMissing {
public:
    explicit EDeployAddressRefused(const std::string& name);
};

// A host key of deploy.ini holds something other than a host name or numeric address (with a
// port): a user, a path, a "#" or a control character would send the request to another host.
// The text names the key; it goes the road of a missing key: the feature sends nothing.
class EDeployHostRefused : public EDeployKeyMissing {
public:
    explicit EDeployHostRefused(const std::string& name);
};

// `value` of the host key `name` ("[section] key"), which a feature puts behind "http://" itself:
// raises EDeployKeyMissing when it is empty and EDeployHostRefused (written to the log) when it is
// no host name, IPv4 or bracketed IPv6 address with an optional port; `folder` allows a path of
// plain characters after it.
std::string CheckedDeployHost(const std::string& value, const std::string& name, bool folder = false);

class DeploySettings {
public:
    // Reads a settings file with the same rules as TIniFile (GBK, ";" or "#" comments); a
    // missing file gives the defaults. Ideographic spaces around a value go as blanks do.
    static DeploySettings Load(const std::filesystem::path& file);

    // The file's value; a key that is missing or empty takes the compiled-in default, and
    // without one `fallback`.
    std::string Value(const std::string& section, const std::string& key, const std::string& fallback = "") const;
    void SetValue(const std::string& section, const std::string& key, const std::string& value);

    // An absolute address a feature needs: raises EDeployKeyMissing naming "[section] key" when
    // it is not set, and EDeployAddressRefused (written to the log) when it is no http or https
    // address with a host (a "javascript:" or "file:" one, "http:///etc/passwd") or holds a
    // control character, so nothing is sent or opened anywhere in its place.
    std::string Address(const std::string& section, const std::string& key) const;
    // A "host[:port]" a feature puts behind "http://" itself, checked by CheckedDeployHost.
    std::string Host(const std::string& section, const std::string& key) const;
    // The same followed by a folder ("host[:port]/path").
    std::string HostAndFolder(const std::string& section, const std::string& key) const;

    // "host[:port]" of the maker's service, as it appears in the base addresses.
    std::string ServiceHost() const { return Host("service", "host"); }
    // The same service by numeric address, used when the host name cannot be reached.
    std::string ServiceAddress() const { return Host("service", "address"); }
    // The maker's web site, an absolute address ending in "/".
    std::string WebSite() const { return Address("service", "website"); }
    std::string DownloadHost() const { return Host("service", "download"); }
    std::string DownloadPage() const { return Address("service", "downloadpage"); }
    // The publisher's Ed25519 public key (base64) that update manifests must be signed with;
    // empty when the deployment configured none (then no update is installed).
    std::string UpdatePublicKey() const { return Value("update", "publickey"); }
    // "host[:port]" of a platform gateway named in [gateways].
    std::string GatewayHost(const std::string& name) const { return Host("gateways", name); }
    // An application key or secret from [keys]; empty when the deployment registered none.
    std::string Key(const std::string& name) const { return Value("keys", name); }
    // The same for a feature that cannot work without it: raises EDeployKeyMissing when empty,
    // so nothing is ever sent with an empty secret.
    std::string RequiredKey(const std::string& name) const;

private:
    std::map<std::string, std::map<std::string, std::string>> sections_;
};

// The values in force for this run. Until LoadDeploy or SetDeploy is called they are the defaults.
const DeploySettings& Deploy();
void SetDeploy(DeploySettings settings);
// Loads `programDir`/deploy.ini and makes it the values in force.
void LoadDeploy(const std::filesystem::path& programDir);

// The data folder that LAN server `server` shares (below [lan] root), with the trailing '/';
// empty for a name that is not a plain computer name.
std::string LanShareFolder(const std::string& server);
