#pragma once
// The program's log: one text file in the program folder, written from any thread. Each line
// holds the time, the writing thread and the message. Past its size limit the file becomes the
// one kept predecessor and a new file starts.
//
// Never write a secret, a token, a password or a recipient's data here: log what failed and
// where, not the values involved.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace qlk::os {

void Log(std::string_view message);
// "what: <the exception's text>", for an error that is deliberately not passed on.
void LogSwallowed(std::string_view what, const std::exception& error);
// The same for the exception being handled inside catch (...).
void LogSwallowed(std::string_view what);

// The log file: "qlkdesk.log" in the program folder unless a file was set.
std::string LogFile();
// Points the log at `path` (empty: back to the program folder); tests use their own folder.
void SetLogFile(const std::string& path);
// The size past which the log is rotated.
void SetLogLimit(std::uint64_t bytes);
// The file the log is rotated into.
std::string PreviousLogFile();

// The name the log gives the calling thread ("main" for the thread that started the program,
// otherwise a number unless one was set).
void SetThreadName(const std::string& name);

}  // namespace qlk::os
