#pragma once
// Settings files in GBK with the rules of the classic profile functions: sections and keys
// compared without regard to ASCII case, blanks around keys and values ignored, a missing file
// read as empty and created by the first write. Every write replaces the whole file through a
// temporary file in the same folder, flushed and renamed over the old one, so a crash or a full
// disk leaves the previous file whole.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/SysUtils.h"

class TStrings;

namespace qlk::os {
class IniText;
}

// A settings file could not be written; the file on disk is the one before the write.
class EIniFileError : public Exception {
public:
    using Exception::Exception;
};

class TIniFile {
public:
    explicit TIniFile(std::string fileName);  // UTF-8 path
    // Writes what a batch (BeginUpdate) collected and did not write yet.
    virtual ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;
    // Missing, empty or not a number gives the fallback; "0x1F" and "$1F" are hexadecimal.
    int ReadInteger(const std::string& section, const std::string& key, int fallback) const;
    bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;
    // Outside a batch each write is on disk when it returns.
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

    // Collects the writes that follow in memory, so a burst of them (the exit's dozens of keys)
    // becomes one write of the file at UpdateFile.
    void BeginUpdate();
    // Writes what the batch collected, if anything, and ends the batch.
    void UpdateFile();

    // What a failed write does. Without a handler it raises EIniFileError; with one, the handler
    // gets the file name and the technical text, and the caller goes on as if it had written.
    using WriteFailureHandler = std::function<void(const std::string& fileName, const std::string& error)>;
    // Returns the handler it replaces; an empty one restores raising.
    static WriteFailureHandler SetWriteFailureHandler(WriteFailureHandler handler);

private:
    // The file's text: the batch's copy, or a fresh read into `scratch`.
    const qlk::os::IniText& Text(std::unique_ptr<qlk::os::IniText>& scratch) const;
    // Applies `change` to the text; writes the file unless a batch collects it.
    void Change(const std::function<bool(qlk::os::IniText&)>& change);
    void Save(const qlk::os::IniText& text);

    std::string fileName_;
    std::unique_ptr<qlk::os::IniText> batch_;
    bool batchChanged_ = false;
};
