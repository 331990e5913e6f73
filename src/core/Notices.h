#pragma once
// The maker's notices (the bell and its new-notice mark) and the feedback panel.
#include <string>

class TImage;

namespace qlk::core {

// Draws the bell picture of the main window with its new-notice mark.
void DrawNoticeBell(TImage& bell);
// Takes the new-notice mark off the bell.
void ClearNoticeMark(TImage& bell);
// The feedback post and the password mail go to this address of the maker's web site.
std::string FeedbackAddress();

}  // namespace qlk::core
