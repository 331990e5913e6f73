/*
 * Splits an order's number text into single numbers, adds the shared parent for some templates,
 * and separately judges the reply to a cancellation.
 */
#include "waybill/domain/CancelNumbers.h"

#include "platform/text/SysUtils.h"

namespace qlk::waybill {

namespace {

std::string LastFour(const std::string& text) { return text.size() > 4 ? text.substr(text.size() - 4) : text; }

}  // namespace

std::vector<std::string> NumbersToCancel(const std::string& numbersText, const std::string& templateId) {
    const std::string text = Trim(numbersText);
    std::vector<std::string> numbers;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) numbers.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Searching from index 1 means an id that only begins with one of these marks names no family.
    const bool family =
        templateId.find("kycn", 1) != std::string::npos || templateId.find("ky0", 1) != std::string::npos;
    if (family && !numbers.empty()) {
        const std::string last = numbers.back();
        // Twelve numbers give "00012", cut to "0012"; if the last is "A10012", "A1" is appended,
        // and any other ending adds no parent.
        const std::string serial = LastFour("000" + std::to_string(numbers.size()));
        if (LastFour(last) == serial && last.size() > 4) numbers.push_back(last.substr(0, last.size() - 4));
    }
    return numbers;
}

bool CancelAccepted(const std::string& reply) { return reply.find("true") != std::string::npos; }

}  // namespace qlk::waybill
