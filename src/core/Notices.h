#pragma once
// The maker's notices (the bell and its new-notice mark) and the feedback panel.
#include <string>

class TForm1;

namespace qlk::core {

// Draws the bell picture of the main window with its new-notice mark.
void DrawNoticeBell(TForm1& form);
// Takes the new-notice mark off the bell.
void ClearNoticeMark(TForm1& form);
// The feedback post and the password mail go to this address of the maker's web site.
std::string FeedbackAddress();

}  // namespace qlk::core
