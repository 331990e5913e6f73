#pragma once
// Points the program's log at a file of the test's own for the test's life and reads it
// back; afterwards the log follows the program folder again.
#include <filesystem>
#include <string>

namespace qlktest {

class LogCapture {
public:
    explicit LogCapture(const std::filesystem::path& folder);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const;
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace qlktest
