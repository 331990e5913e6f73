#pragma once
// Deployment values read from deploy.ini beside the program: the maker's service host and its
// numeric address, web and download hosts, gateway hosts and the application keys a deployment
// registers. Nothing here is compiled in except loopback defaults that reach tools/devserver.
#include <filesystem>
#include <map>
#include <string>

class DeploySettings {
public:
    // Reads a settings file with the same rules as TIniFile (GBK, ";" or "#" comments); a
    // missing file gives the defaults.
    static DeploySettings Load(const std::filesystem::path& file);

    std::string Value(const std::string& section, const std::string& key, const std::string& fallback = "") const;
    void SetValue(const std::string& section, const std::string& key, const std::string& value);

    // "host[:port]" of the maker's service, as it appears in the base addresses.
    std::string ServiceHost() const { return Value("service", "host", "localhost:18080"); }
    // The same service by numeric address, used when the host name cannot be reached.
    std::string ServiceAddress() const { return Value("service", "address", "127.0.0.1:18080"); }
    // The maker's web site, an absolute address ending in "/".
    std::string WebSite() const { return Value("service", "website", "http://localhost:18080/"); }
    std::string DownloadHost() const { return Value("service", "download", "localhost:18080"); }
    std::string DownloadPage() const { return Value("service", "downloadpage", "http://localhost:18080/download.htm"); }
    // "host[:port]" of a platform gateway named in [gateways].
    std::string GatewayHost(const std::string& name) const { return Value("gateways", name, "127.0.0.1:18080"); }
    // An application key or secret from [keys]; empty when the deployment registered none.
    std::string Key(const std::string& name) const { return Value("keys", name); }

private:
    std::map<std::string, std::map<std::string, std::string>> sections_;
};

// The values in force for this run. Until LoadDeploy or SetDeploy is called they are the defaults.
const DeploySettings& Deploy();
void SetDeploy(DeploySettings settings);
// Loads `programDir`/deploy.ini and makes it the values in force.
void LoadDeploy(const std::filesystem::path& programDir);
