#include "platform/os/IniFiles.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/text/Classes.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"

namespace {

// The file as lines of UTF-8 text; written back as GBK with CR LF.
class IniText {
public:
    explicit IniText(const std::string& fileName) : path_(fileName) {
        std::ifstream in(path_, std::ios::binary);
        if (!in) return;
        std::ostringstream raw;
        raw << in.rdbuf();
        std::istringstream text(qlk::gbk::ToUtf8(raw.str()));
        for (std::string line; std::getline(text, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines_.push_back(line);
        }
    }

    void Save() const {
        std::string out;
        for (const auto& line : lines_) out += line + "\r\n";
        std::ofstream file(path_, std::ios::binary | std::ios::trunc);
        if (!file) throw Exception("Unable to write to " + path_.string());
        const std::string gbk = qlk::gbk::FromUtf8(out);
        file.write(gbk.data(), static_cast<std::streamsize>(gbk.size()));
    }

    // Index of the "[section]" line.
    std::optional<std::size_t> SectionLine(const std::string& section) const {
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if (auto name = SectionName(lines_[i]); name && SameText(*name, section)) return i;
        return std::nullopt;
    }

    // Lines that belong to the section: after its header up to the next header.
    std::size_t SectionEnd(std::size_t header) const {
        std::size_t i = header + 1;
        while (i < lines_.size() && !SectionName(lines_[i])) ++i;
        return i;
    }

    std::optional<std::size_t> KeyLine(const std::string& section, const std::string& key) const {
        auto header = SectionLine(section);
        if (!header) return std::nullopt;
        for (std::size_t i = *header + 1, end = SectionEnd(*header); i < end; ++i)
            if (auto k = KeyOf(lines_[i]); k && SameText(*k, key)) return i;
        return std::nullopt;
    }

    static std::optional<std::string> SectionName(const std::string& line) {
        std::string t = Trim(line);
        if (t.size() < 2 || t.front() != '[') return std::nullopt;
        std::size_t close = t.find(']');
        if (close == std::string::npos) return std::nullopt;
        return Trim(t.substr(1, close - 1));
    }

    static std::optional<std::string> KeyOf(const std::string& line) {
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) return std::nullopt;
        std::string key = Trim(line.substr(0, eq));
        if (key.empty() || key[0] == ';') return std::nullopt;
        return key;
    }

    static std::string ValueOf(const std::string& line) {
        std::string v = Trim(line.substr(line.find('=') + 1));
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
        return v;
    }

    static bool SameText(const std::string& a, const std::string& b) { return LowerCase(a) == LowerCase(b); }

    std::vector<std::string> lines_;

private:
    std::filesystem::path path_;
};

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& fallback) const {
    IniText ini(fileName_);
    auto line = ini.KeyLine(section, key);
    return line ? IniText::ValueOf(ini.lines_[*line]) : fallback;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int fallback) const {
    std::string text = ReadString(section, key, "");
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text = "$" + text.substr(2);
    return StrToIntDef(text, fallback);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    IniText ini(fileName_);
    const std::string entry = key + "=" + value;
    if (auto line = ini.KeyLine(section, key)) {
        ini.lines_[*line] = *IniText::KeyOf(ini.lines_[*line]) + "=" + value;  // the file's spelling of the key stays
    } else if (auto header = ini.SectionLine(section)) {
        // After the section's last entry, before the blank lines that part it from the next.
        std::size_t at = ini.SectionEnd(*header);
        while (at > *header + 1 && Trim(ini.lines_[at - 1]).empty()) --at;
        ini.lines_.insert(ini.lines_.begin() + static_cast<std::ptrdiff_t>(at), entry);
    } else {
        ini.lines_.push_back("[" + section + "]");
        ini.lines_.push_back(entry);
    }
    ini.Save();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& section) const { return IniText(fileName_).SectionLine(section).has_value(); }

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return IniText(fileName_).KeyLine(section, key).has_value();
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    IniText ini(fileName_);
    std::vector<std::string> keys;
    if (auto header = ini.SectionLine(section))
        for (std::size_t i = *header + 1, end = ini.SectionEnd(*header); i < end; ++i)
            if (auto k = IniText::KeyOf(ini.lines_[i])) keys.push_back(*k);
    return keys;
}

void TIniFile::ReadSection(const std::string& section, TStrings* keys) const {
    keys->Clear();
    for (const auto& k : ReadSection(section)) keys->Add(k);
}

std::vector<std::string> TIniFile::ReadSections() const {
    IniText ini(fileName_);
    std::vector<std::string> names;
    for (const auto& line : ini.lines_)
        if (auto name = IniText::SectionName(line)) names.push_back(*name);
    return names;
}

void TIniFile::EraseSection(const std::string& section) {
    IniText ini(fileName_);
    auto header = ini.SectionLine(section);
    if (!header) return;
    ini.lines_.erase(ini.lines_.begin() + static_cast<std::ptrdiff_t>(*header),
                     ini.lines_.begin() + static_cast<std::ptrdiff_t>(ini.SectionEnd(*header)));
    ini.Save();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    IniText ini(fileName_);
    if (auto line = ini.KeyLine(section, key)) {
        ini.lines_.erase(ini.lines_.begin() + static_cast<std::ptrdiff_t>(*line));
        ini.Save();
    }
}
