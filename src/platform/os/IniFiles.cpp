#include "platform/os/IniFiles.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "platform/text/Classes.h"
#include "platform/text/Gbk.h"

namespace qlk::os {

// The file as lines of UTF-8 text; written back as GBK with CR LF.
class IniText {
public:
    explicit IniText(const std::string& fileName) {
        std::ifstream in(std::filesystem::path(fileName), std::ios::binary);
        if (!in) return;
        std::ostringstream raw;
        raw << in.rdbuf();
        // A file an editor saved as UTF-8 with its mark is UTF-8 after the mark; otherwise GBK.
        constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
        const std::string bytes = raw.str();
        std::istringstream text(bytes.starts_with(kUtf8Mark)
                                    ? qlk::gbk::RepairedUtf8(std::string_view(bytes).substr(kUtf8Mark.size()))
                                    : qlk::gbk::ToUtf8(bytes));
        for (std::string line; std::getline(text, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }

    std::string Bytes() const {
        std::string out;
        for (const auto& line : lines) out += line + "\r\n";
        return qlk::gbk::FromUtf8(out);
    }

    // Index of the "[section]" line.
    std::optional<std::size_t> SectionLine(const std::string& section) const {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (auto name = SectionName(lines[i]); name && SameText(*name, section)) return i;
        return std::nullopt;
    }

    // Lines that belong to the section: after its header up to the next header.
    std::size_t SectionEnd(std::size_t header) const {
        std::size_t i = header + 1;
        while (i < lines.size() && !SectionName(lines[i])) ++i;
        return i;
    }

    std::optional<std::size_t> KeyLine(const std::string& section, const std::string& key) const {
        auto header = SectionLine(section);
        if (!header) return std::nullopt;
        for (std::size_t i = *header + 1, end = SectionEnd(*header); i < end; ++i)
            if (auto k = KeyOf(lines[i]); k && SameText(*k, key)) return i;
        return std::nullopt;
    }

    static std::optional<std::string> SectionName(const std::string& line) {
        std::string t = Trim(line);
        if (t.size() < 2 || t.front() != '[') return std::nullopt;
        std::size_t close = t.find(']');
        if (close == std::string::npos) return std::nullopt;
        return Trim(t.substr(1, close - 1));
    }

    // Lines without "=" and comment lines (";" or "#") hold no key.
    static std::optional<std::string> KeyOf(const std::string& line) {
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) return std::nullopt;
        std::string key = Trim(line.substr(0, eq));
        if (key.empty() || key[0] == ';' || key[0] == '#') return std::nullopt;
        return key;
    }

    static std::string ValueOf(const std::string& line) {
        std::string v = Trim(line.substr(line.find('=') + 1));
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }

    static bool SameText(const std::string& a, const std::string& b) { return LowerCase(a) == LowerCase(b); }

    std::vector<std::string> lines;
};

}  // namespace qlk::os

using qlk::os::IniText;

namespace {

std::mutex handlerMutex;
TIniFile::WriteFailureHandler& InstalledHandler() {
    static TIniFile::WriteFailureHandler handler;
    return handler;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TIniFile::~TIniFile() {
    if (!batch_ || !batchChanged_) return;
    try {
        UpdateFile();
    } catch (const std::exception& e) {
        // Raising out of a destructor would end the program.
        qlk::os::LogSwallowed("settings batch of " + fileName_ + " not written", e);
    }
}

TIniFile::WriteFailureHandler TIniFile::SetWriteFailureHandler(WriteFailureHandler handler) {
    std::lock_guard lock(handlerMutex);
    std::swap(InstalledHandler(), handler);
    return handler;
}

const IniText& TIniFile::Text(std::unique_ptr<IniText>& scratch) const {
    if (batch_) return *batch_;
    scratch = std::make_unique<IniText>(fileName_);
    return *scratch;
}

void TIniFile::Save(const IniText& text) {
    const std::optional<std::string> error = qlk::os::ReplaceFileContents(fileName_, text.Bytes());
    if (!error) return;
    WriteFailureHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = InstalledHandler();
    }
    if (!handler) throw EIniFileError("cannot write " + fileName_ + ": " + *error);
    handler(fileName_, *error);
}

void TIniFile::Change(const std::function<bool(IniText&)>& change) {
    if (batch_) {
        batchChanged_ = change(*batch_) || batchChanged_;
        return;
    }
    IniText text(fileName_);
    if (change(text)) Save(text);
}

void TIniFile::BeginUpdate() {
    if (!batch_) batch_ = std::make_unique<IniText>(fileName_);
}

void TIniFile::UpdateFile() {
    if (!batch_) return;
    std::unique_ptr<IniText> text = std::move(batch_);
    const bool changed = batchChanged_;
    batchChanged_ = false;
    if (changed) Save(*text);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
    std::unique_ptr<IniText> scratch;
    const IniText& ini = Text(scratch);
    auto line = ini.KeyLine(section, key);
    return line ? IniText::ValueOf(ini.lines[*line]) : fallback;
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
    Change([&](IniText& ini) {
        const std::string entry = key + "=" + value;
        if (auto line = ini.KeyLine(section, key)) {
            // The file's spelling of the key stays.
            const std::string kept = *IniText::KeyOf(ini.lines[*line]) + "=" + value;
            if (ini.lines[*line] == kept) return false;
            ini.lines[*line] = kept;
        } else if (auto header = ini.SectionLine(section)) {
            // After the section's last entry, before the blank lines that part it from the next.
            std::size_t at = ini.SectionEnd(*header);
            while (at > *header + 1 && Trim(ini.lines[at - 1]).empty()) --at;
            ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
        } else {
            ini.lines.push_back("[" + section + "]");
            ini.lines.push_back(entry);
        }
        return true;
    });
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& section) const {
    std::unique_ptr<IniText> scratch;
    return Text(scratch).SectionLine(section).has_value();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    std::unique_ptr<IniText> scratch;
    return Text(scratch).KeyLine(section, key).has_value();
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::unique_ptr<IniText> scratch;
    const IniText& ini = Text(scratch);
    std::vector<std::string> keys;
    if (auto header = ini.SectionLine(section))
        for (std::size_t i = *header + 1, end = ini.SectionEnd(*header); i < end; ++i)
            if (auto k = IniText::KeyOf(ini.lines[i])) keys.push_back(*k);
    return keys;
}

void TIniFile::ReadSection(const std::string& section, TStrings* keys) const {
    keys->Clear();
    for (const auto& k : ReadSection(section)) keys->Add(k);
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::unique_ptr<IniText> scratch;
    std::vector<std::string> names;
    for (const auto& line : Text(scratch).lines)
        if (auto name = IniText::SectionName(line)) names.push_back(*name);
    return names;
}

void TIniFile::EraseSection(const std::string& section) {
    Change([&](IniText& ini) {
        auto header = ini.SectionLine(section);
        if (!header) return false;
        ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(*header),
                        ini.lines.begin() + static_cast<std::ptrdiff_t>(ini.SectionEnd(*header)));
        return true;
    });
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    Change([&](IniText& ini) {
        auto line = ini.KeyLine(section, key);
        if (!line) return false;
        ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(*line));
        return true;
    });
}
