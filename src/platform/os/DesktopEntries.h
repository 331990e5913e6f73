#pragma once
// The desktop's choice of program for a kind of file, read as the freedesktop.org rules keep it:
// the default entry of a MIME type (xdg-mime) and the command line of that entry.
#include <string>
#include <vector>

namespace qlk::os {

// The file name of the desktop entry that opens files of `mimeType`; empty when the desktop
// names none or gives no answer in time.
std::string DefaultDesktopEntry(const std::string& mimeType);

// The Exec line of the desktop entry `name` in the folders the desktop reads entries from, with
// the escapes of its file undone; empty when there is none or it runs in a terminal.
std::string DesktopEntryExec(const std::string& name);

// The program and arguments of an Exec line for opening `path`: its quoting undone, the file codes
// (%f %F %u %U) given the path, the other codes dropped, and the path last when no code asks for
// it. None when the line holds no program or leaves a quote open.
std::vector<std::string> DesktopEntryCommand(const std::string& exec, const std::string& path);

}  // namespace qlk::os
