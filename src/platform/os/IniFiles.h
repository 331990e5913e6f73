#pragma once
// Settings files in GBK with the rules of the classic profile functions: sections and keys
// compared without regard to ASCII case, blanks around keys and values ignored, every write
// stored at once, and a missing file read as empty and created by the first write.
#include <string>
#include <vector>

class TStrings;

class TIniFile {
public:
    explicit TIniFile(std::string fileName);  // UTF-8 path
    virtual ~TIniFile() = default;

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;
    // Missing, empty or not a number gives the fallback; "0x1F" and "$1F" are hexadecimal.
    int ReadInteger(const std::string& section, const std::string& key, int fallback) const;
    bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSection(const std::string& section) const;  // key names in file order
    std::vector<std::string> ReadSections() const;
    void ReadSection(const std::string& section, TStrings* keys) const;
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);
    void UpdateFile() {}  // writes are already on disk

private:
    std::string fileName_;
};
