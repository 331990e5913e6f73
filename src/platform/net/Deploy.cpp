#include "Deploy.h"

#include "platform/os/IniFiles.h"

namespace {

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
            settings.SetValue(section, key, ini.ReadString(section, key, ""));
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
