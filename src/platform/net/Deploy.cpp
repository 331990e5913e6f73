#include "Deploy.h"

#include <fstream>

#include "platform/text/SysUtils.h"

namespace {

DeploySettings& Current() {
    static DeploySettings settings;
    return settings;
}

}  // namespace

DeploySettings DeploySettings::Load(const std::filesystem::path& file) {
    DeploySettings settings;
    std::ifstream in(file);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = Trim(line.substr(1, line.size() - 2));
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        settings.SetValue(section, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
    return settings;
}

std::string DeploySettings::Value(const std::string& section, const std::string& key, const std::string& fallback) const {
    auto s = sections_.find(section);
    if (s == sections_.end()) return fallback;
    auto k = s->second.find(key);
    return k == s->second.end() ? fallback : k->second;
}

void DeploySettings::SetValue(const std::string& section, const std::string& key, const std::string& value) {
    sections_[section][key] = value;
}

const DeploySettings& Deploy() { return Current(); }

void SetDeploy(DeploySettings settings) { Current() = std::move(settings); }

void LoadDeploy(const std::filesystem::path& programDir) { SetDeploy(DeploySettings::Load(programDir / "deploy.ini")); }
