#include "Deploy.h"

#include <algorithm>
#include <string_view>

#include "platform/os/Files.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"

namespace {

using Defaults = std::map<std::pair<std::string, std::string>, std::string>;

// Values that are the same for every deployment. No address, key or secret: those come from
// deploy.ini alone.
const Defaults& CompiledIn() {
    static const Defaults defaults = {
        {{"lan", "root"}, "/mnt"},
        {{"update", "archiver"}, "7zz"},
        // The order exchange file's password is the format's, known to every sender of such files.
        {{"exchange", "password"}, "4718"},
        {{"exchange", "timeout"}, "60"},
    };
    return defaults;
}

// Blanks and ideographic spaces (U+3000, typed by a Chinese input method) around a value.
std::string WithoutBlanks(std::string value) {
    constexpr std::string_view kIdeographicSpace = "\u3000";
    std::string_view text = value;
    while (true) {
        if (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
            text.remove_prefix(1);
        else if (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
            text.remove_suffix(1);
        else if (text.starts_with(kIdeographicSpace))
            text.remove_prefix(kIdeographicSpace.size());
        else if (text.ends_with(kIdeographicSpace))
            text.remove_suffix(kIdeographicSpace.size());
        else
            return std::string(text);
    }
}

// An http or https address, its scheme in any case, with a host and no control character.
bool IsWebAddress(const std::string& value) {
    if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })) return false;
    const std::string lower = LowerCase(value.substr(0, 8));
    const std::size_t schemeEnd = lower.starts_with("http://") ? 7 : lower.starts_with("https://") ? 8 : 0;
    if (schemeEnd == 0) return false;
    // The host stands after any user name and before any port, where the path (a browser takes a
    // backslash for a slash), the query or the fragment do not begin yet.
    std::string_view authority = std::string_view(value).substr(schemeEnd);
    authority = authority.substr(0, authority.find_first_of("/\\?#"));
    if (const std::size_t user = authority.rfind('@'); user != std::string_view::npos)
        authority.remove_prefix(user + 1);
    const std::string_view host = authority.starts_with('[') ? authority.substr(0, authority.find(']') + 1)
                                                             : authority.substr(0, authority.find(':'));
    return !host.empty() && host != "[]";
}

bool IsAsciiLetterOrDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A port after the host: 1 to 65535.
bool IsPort(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    const int number = std::stoi(std::string(port));
    return number >= 1 && number <= 65535;
}

// A host name or IPv4 address (letters, digits, "-", "_" and "."), or an IPv6 address in brackets,
// with an optional port; nothing else.
bool IsHostAndPort(std::string_view value) {
    std::string_view host = value, port;
    bool hasPort = false;
    if (value.starts_with('[')) {
        const std::size_t close = value.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        host = value.substr(1, close - 1);
        if (!std::all_of(host.begin(), host.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
                       c == '.';
            }))
            return false;
        const std::string_view rest = value.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) return false;
        hasPort = !rest.empty();
        port = hasPort ? rest.substr(1) : rest;
    } else {
        const std::size_t colon = value.find(':');
        hasPort = colon != std::string_view::npos;
        host = value.substr(0, colon);
        if (hasPort) port = value.substr(colon + 1);
        if (host.empty() || host.front() == '.' || host.front() == '-' ||
            !std::all_of(host.begin(), host.end(),
                         [](char c) { return IsAsciiLetterOrDigit(c) || c == '-' || c == '_' || c == '.'; }))
            return false;
    }
    return !hasPort || IsPort(port);
}

// A folder after a host: "/" and then letters, digits and the path characters a URL takes as they
// stand, never a query, a fragment, a backslash, a blank or a control character.
bool IsFolder(std::string_view folder) {
    return folder.starts_with('/') && std::all_of(folder.begin(), folder.end(), [](char c) {
               return IsAsciiLetterOrDigit(c) ||
                      std::string_view("/-._~!$&'()*+,;=:%").find(c) != std::string_view::npos;
           });
}

DeploySettings& Current() {
    static DeploySettings settings;
    return settings;
}

}  // namespace

DeploySettings DeploySettings::Load(const std::filesystem::path& file) {
    DeploySettings settings;
    TIniFile ini(file.string());
    ini.BeginUpdate();  // one read of the file for all its keys; nothing is written
    for (const std::string& section : ini.ReadSections())
        for (const std::string& key : ini.ReadSection(section))
            settings.SetValue(section, key, WithoutBlanks(ini.ReadString(section, key, "")));
    return settings;
}

EDeployKeyMissing::EDeployKeyMissing(const std::string& name)
    : Exception("软件设置文件deploy.ini中缺少“" + name + "”，此功能无法使用，请填写后重新打开软件！") {}

EDeployHostRefused::EDeployHostRefused(const std::string& name)
    : EDeployKeyMissing(Text{"软件设置文件deploy.ini中的“" + name +
                             "”不是主机名或IP地址（可带端口），此功能无法使用，请改正后重新打开软件！"}) {}

std::string CheckedDeployHost(const std::string& value, const std::string& name, bool folder) {
    if (value.empty()) throw EDeployKeyMissing(name);
    const std::size_t slash = folder ? value.find('/') : std::string::npos;
    const std::string_view host = std::string_view(value).substr(0, slash);
    if (!IsHostAndPort(host) || (slash != std::string::npos && !IsFolder(std::string_view(value).substr(slash)))) {
        qlk::os::Log("deploy.ini: " + name + " is no host name" + (folder ? " and folder" : "") + "; not used");
        throw EDeployHostRefused(name);
    }
    return value;
}

EDeployAddressRefused::EDeployAddressRefused(const std::string& name)
    : EDeployKeyMissing(Text{"软件设置文件deploy.ini中的“" + name +
                             "”不是http或https网址，此功能无法使用，请改正后重新打开软件！"}) {}

std::string DeploySettings::Value(const std::string& section, const std::string& key,
                                  const std::string& fallback) const {
    if (auto s = sections_.find(section); s != sections_.end())
        if (auto k = s->second.find(key); k != s->second.end() && !k->second.empty()) return k->second;
    const auto compiled = CompiledIn().find({section, key});
    return compiled != CompiledIn().end() ? compiled->second : fallback;
}

std::string DeploySettings::Address(const std::string& section, const std::string& key) const {
    std::string value = Value(section, key);
    if (value.empty()) throw EDeployKeyMissing("[" + section + "] " + key);
    if (!IsWebAddress(value)) {
        qlk::os::Log("deploy.ini: [" + section + "] " + key + " is no http or https address with a host; not used");
        throw EDeployAddressRefused("[" + section + "] " + key);
    }
    return value;
}

std::string DeploySettings::Host(const std::string& section, const std::string& key) const {
    return CheckedDeployHost(Value(section, key), "[" + section + "] " + key);
}

std::string DeploySettings::HostAndFolder(const std::string& section, const std::string& key) const {
    return CheckedDeployHost(Value(section, key), "[" + section + "] " + key, true);
}

std::string DeploySettings::RequiredKey(const std::string& name) const {
    std::string value = Key(name);
    if (value.empty()) throw EDeployKeyMissing(name);
    return value;
}

void DeploySettings::SetValue(const std::string& section, const std::string& key, const std::string& value) {
    sections_[section][key] = value;
}

const DeploySettings& Deploy() { return Current(); }

void SetDeploy(DeploySettings settings) { Current() = std::move(settings); }

void LoadDeploy(const std::filesystem::path& programDir) { SetDeploy(DeploySettings::Load(programDir / "deploy.ini")); }

std::string LanShareFolder(const std::string& server) {
    if (server.empty() || server == "." || server == "..") return {};
    for (unsigned char c : server)
        if (c <= ' ' || c == '/' || c == '\\') return {};
    return IncludeTrailingPathDelimiter(Deploy().Value("lan", "root")) + server + "/Quillark打印/";
}
