#include "platform/sheet/DelimitedText.h"

namespace qlk::sheet {

bool DelimitedReader::Next(DelimitedRecord& fields) {
    fields.clear();
    cut_ = false;
    const std::size_t size = text_.size();
    if (pos_ >= size) return false;
    const char stops[] = {delimiter_, '\r', '\n', '\0'};
    const std::string_view stopSet(stops, 3);
    auto closingQuote = [&](std::size_t from) {
        if (from >= noQuoteFrom_) return std::string_view::npos;
        const std::size_t quote = text_.find('"', from);
        // Remembered, so that many unclosed quotes do not search the rest of the text each.
        if (quote == std::string_view::npos) noQuoteFrom_ = from;
        return quote;
    };
    while (true) {
        std::string field;
        const std::size_t fieldStart = pos_;
        if (text_[pos_] == '"' && closingQuote(pos_ + 1) != std::string_view::npos) {
            ++pos_;
            while (pos_ < size) {
                const std::size_t quote = closingQuote(pos_);
                if (quote == std::string_view::npos) {
                    // The text's last quotes were doubled ones: the field is read unquoted.
                    field.clear();
                    pos_ = fieldStart;
                    break;
                }
                field.append(text_.substr(pos_, quote - pos_));
                pos_ = quote + 1;
                if (pos_ < size && text_[pos_] == '"') {
                    field += '"';
                    ++pos_;
                    continue;
                }
                break;
            }
        }
        // An unquoted field, or what follows a closing quote before the next delimiter.
        std::size_t end = text_.find_first_of(stopSet, pos_);
        if (end == std::string_view::npos) end = size;
        field.append(text_.substr(pos_, end - pos_));
        pos_ = end;
        if (fields.size() < maxFields_) {
            fields.push_back(std::move(field));
        } else {
            fields.back() += delimiter_;
            fields.back() += field;
            cut_ = true;
        }
        if (pos_ >= size) return true;
        const char stop = text_[pos_++];
        if (stop == delimiter_) {
            if (pos_ >= size) {
                if (fields.size() < maxFields_)
                    fields.emplace_back();
                else {
                    fields.back() += delimiter_;
                    cut_ = true;
                }
                return true;
            }
            continue;
        }
        if (stop == '\r' && pos_ < size && text_[pos_] == '\n') ++pos_;
        return true;
    }
}

std::vector<DelimitedRecord> ReadDelimited(std::string_view text, char delimiter) {
    std::vector<DelimitedRecord> records;
    DelimitedReader reader(text, delimiter);
    DelimitedRecord record;
    while (reader.Next(record)) records.push_back(record);
    return records;
}

}  // namespace qlk::sheet
