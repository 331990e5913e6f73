#include "platform/sheet/DelimitedText.h"

namespace qlk::sheet {

bool DelimitedReader::Next(DelimitedRecord& fields) {
    fields.clear();
    const std::size_t size = text_.size();
    if (pos_ >= size) return false;
    const char stops[] = {delimiter_, '\r', '\n', '\0'};
    const std::string_view stopSet(stops, 3);
    while (true) {
        std::string field;
        if (text_[pos_] == '"') {
            ++pos_;
            while (pos_ < size) {
                const std::size_t quote = text_.find('"', pos_);
                if (quote == std::string_view::npos) {
                    // An unclosed quote takes the rest of the text.
                    field.append(text_.substr(pos_));
                    pos_ = size;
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
        fields.push_back(std::move(field));
        if (pos_ >= size) return true;
        const char stop = text_[pos_++];
        if (stop == delimiter_) {
            if (pos_ >= size) {
                fields.emplace_back();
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
