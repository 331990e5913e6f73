#pragma once
// Recognition of a pasted recipient text: the text normalised, the sender block cut out, the
// province found (a short name completed), the phone run read into mobile and landline, the name
// chosen (by the surname list where the order of the parts does not tell) and the rest split into
// province, city, district, street and detail against the region table; then the region check of
// the recognise command. All texts are GBK bytes and positions count bytes from 1.
#include <string>
#include <string_view>
#include <vector>

#include "entry/domain/RegionTables.h"

namespace qlk::entry {

// The recipient fields of the order form as recognition reads and writes them.
struct RecipientFields {
    std::string province, city, district, street, detail;
    std::string name, mobile, landline;
    std::string senderName, senderPhone;
};

// Kept between the recognitions of one command, as the nested ones read and overwrite it.
struct RecognitionState {
    int provincePos = 0;   // the province in the working text, 0 when none was found
    int phonePos = 0;      // where the phone run started in the working text
    std::string snapshot;  // the working text before the phone came out (or the goods, or the surname list)
    int depth = 0;         // how often the address split restarted recognition
};

// What a recognition found besides the fields.
struct RecognitionOutcome {
    bool surnamesMissing = false;  // the surname list was needed and is missing or empty
};

// Byte rules of the recognition routines, exposed for their tests.
namespace bytes {
// count bytes from start; a start below 1 is taken as 1 with the count kept.
std::string Substring(std::string_view text, int start, int count);
// T[a..b]; a start below 1 counts as 1.
std::string Range(std::string_view text, int a, int b);
// Blanks and control characters off both ends.
std::string Trim(std::string_view text);
std::string RemoveFirst(std::string_view text, std::string_view gone);
// An 11-digit mobile grouped 3-4-4 by blanks or dashes, or led by "+86", "+86 ", "+86-" or "86-",
// becomes its 11 digits.
std::string JoinMobiles(std::string_view text);
}  // namespace bytes

class Recognizer {
public:
    // `surnames`: the surname list file's bytes, empty when it is missing.
    Recognizer(const RegionTables& regions, std::string surnames);

    // The pasted recipient text into the fields; `pasteBox` is the paste box's whole text, which a
    // restarted recognition reads. The state's depth is the caller's to reset.
    RecognitionOutcome Recognize(std::string_view text, std::string_view pasteBox, RecipientFields& fields,
                                 RecognitionState& state) const;

    // The name in an 18-byte window, possibly empty; reaching the surname list replaces the
    // snapshot with it.
    std::string RecognizeName(std::string_view window, RecognitionState& state, RecognitionOutcome& outcome) const;

    // The address text into province, city, district, street and detail; may restart recognition.
    void SplitAddress(std::string_view text, std::string_view pasteBox, RecipientFields& fields,
                      RecognitionState& state, RecognitionOutcome& outcome) const;

private:
    const RegionTables& regions_;
    std::string surnames_;
};

// The region check after recognition: corrects what the region table allows and returns the
// messages to show, in order (UTF-8).
std::vector<std::string> CheckRegion(const RegionTables& regions, RecipientFields& fields);

// The paste box text split by the paste format (3, 4 or 5) into goods and recipient text (UTF-8).
struct PasteParts {
    std::string recipient;
    std::string goods;
    bool hasGoods = false;
};
PasteParts SplitPaste(std::string_view text, int pasteFormat);

// Line breaks as the paste box keeps them: carriage returns dropped, each line feed CR LF.
std::string PastedLineBreaks(std::string_view text);

}  // namespace qlk::entry
