#pragma once
// What a save through ReplaceFileContents leaves when the program is killed between writing its
// temporary file and the rename: the temporary, named after the file plus "." and six letters
// or digits. And what a print job to a file leaves when killed before its end.
#include <chrono>
#include <string>
#include <vector>

namespace qlk::os {

// Removes such temporaries of files with an extension ("a.rmf.Q3xZ9k") from `folder`, when last
// written at least `minimumAge` ago (a younger one may be another station's save under way).
// Returns the names removed; each is logged.
std::vector<std::string> RemoveCutOffSaves(const std::string& folder, std::chrono::seconds minimumAge);

// The same for the PDF files a print job cut off left under their temporary name ("a.pdf.part"):
// one whose WritingLock is free goes at once, one whose lock tells nothing by the age.
std::vector<std::string> RemoveCutOffPrints(const std::string& folder, std::chrono::seconds minimumAge);

}  // namespace qlk::os
