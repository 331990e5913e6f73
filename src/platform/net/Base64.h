#pragma once
// Base64 with the standard alphabet, "=" padding and no line breaks.
#include <string>
#include <string_view>

std::string Base64Encode(std::string_view bytes);
// Ignores characters outside the alphabet (line breaks); stops at the first "=".
std::string Base64Decode(std::string_view text);

// The coder component of the forms: Reset, CodeString, CompletedInput, then GetCodedData gives
// the coded text behind the component's "0;" marker.
class TIdBase64Encoder {
public:
    void Reset() {
        input_.clear();
        coded_.clear();
    }
    void CodeString(const std::string& text) { input_ += text; }
    void CompletedInput() { coded_ = "0;" + Base64Encode(input_); }
    const std::string& GetCodedData() const { return coded_; }

private:
    std::string input_;
    std::string coded_;
};
