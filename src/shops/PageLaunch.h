#pragma once
// The ways the authorisation window opens a platform page outside the program, and the probes
// that decide between them. Launches report nothing to the user: a failed start is logged.
#include <functional>
#include <string>

namespace qlk::shops {

// The desktop's default program for the address; false when none opened it.
bool OpenWithDefaultHandler(const std::string& address);
// Another installed browser (`browserProgram`) with the address as its argument.
void OpenWithOtherBrowser(const std::string& browserProgram, const std::string& address);
// The auxiliary browser `browc` beside the program with the address as its argument.
void OpenWithAuxiliaryBrowser(const std::string& appDir, const std::string& address);
// The auxiliary browser's program file; it is used only when present.
std::string AuxiliaryBrowserProgram(const std::string& appDir);

// The first browser program of deploy.ini's [browsers] list that is installed, as a full path;
// empty when none is.
std::string FindOtherBrowser();

// Whether the embedded browser can show the platforms' pages: its page engine is installed.
bool EmbeddedBrowserUsable();
// Replaces the probe (tests); an empty function restores the real one.
void SetEmbeddedBrowserProbe(std::function<bool()> probe);

}  // namespace qlk::shops
