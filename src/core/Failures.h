#pragma once
// What a user reads when something fails: the program's own words in Chinese, said once; the
// technical text goes to the log.
#include <exception>
#include <string>

class TObject;

namespace qlk::core {

// The text the program shows for a failure: an exception that already speaks the program's
// words keeps them; a technical one is named by its kind (database locked, folder not writable,
// damaged file, network) and points to the log.
std::string InOwnWords(const std::exception& error);

// Settings that cannot be written: the program says once per run that the folder cannot be
// written and settings will not be kept, and goes on. The login and every other writer of a
// settings file end up here.
void ReportSettingsNotWritable(const std::string& file, const std::string& error);

// Makes these the behaviour of this run: failed settings writes are reported as above, a file
// that the desktop has no program for is named with where it lies, and an exception that
// reaches the application is shown in the program's words.
void InstallFailureReporting();

}  // namespace qlk::core
