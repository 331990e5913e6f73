#include "platform/sheet/DelimitedText.h"

namespace qlk::sheet {

namespace {

constexpr auto npos = std::string_view::npos;

// Record breaks: LF, CR LF, and CR alone.
std::size_t LineBreaks(std::string_view text) {
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++breaks;
    return breaks;
}

}  // namespace

std::size_t DelimitedReader::NextQuote(std::size_t from) {
    if (from >= noQuoteFrom_) return npos;
    const std::size_t quote = text_.find('"', from);
    // Remembered, so that many unclosed quotes do not search the rest of the text each.
    if (quote == npos) noQuoteFrom_ = from;
    return quote;
}

void DelimitedReader::Append(std::string& field, std::string_view bytes) const {
    if (field.size() + bytes.size() > maxFieldBytes_)
        throw SheetError(SheetError::Kind::TooLarge,
                         "line " + std::to_string(LineAt(pos_)) + " has a field of more than " +
                             std::to_string(maxFieldBytes_) + " bytes",
                         SheetError::Limit::TextBytes, maxFieldBytes_);
    field.append(bytes);
}

std::size_t DelimitedReader::LineAt(std::size_t offset) const { return LineBreaks(text_.substr(0, offset)) + 1; }

bool DelimitedReader::ReadQuoted(std::string& field) {
    const std::size_t size = text_.size();
    std::size_t at = pos_ + 1;
    bool overLines = false;
    while (true) {
        const std::size_t quote = NextQuote(at);
        if (quote == npos) {
            // No quote closes it (the text's last quotes may be doubled ones): an ordinary character.
            field.clear();
            return false;
        }
        const std::string_view part = text_.substr(at, quote - at);
        overLines = overLines || part.find_first_of("\r\n") != npos;
        Append(field, part);
        at = quote + 1;
        if (at < size && text_[at] == '"') {
            Append(field, "\"");
            ++at;
            continue;
        }
        break;
    }
    const bool cellEnds = at == size || text_[at] == delimiter_ || text_[at] == '\r' || text_[at] == '\n';
    if (overLines && !cellEnds) throw UnpairedQuoteError(LineAt(pos_));
    spansLines_ = spansLines_ || overLines;
    pos_ = at;
    return true;
}

void DelimitedReader::EndRecord(const DelimitedRecord& fields, std::size_t start) {
    const std::size_t width = fields.size();
    if (!spansLines_) {
        // A line of one field (a title, an empty line) tells no width.
        if (width_ == 0 && width > 1) {
            width_ = width;
            MeasureHeld();
        }
        return;
    }
    if (width_ > 0) {
        if (width != width_) throw UnpairedQuoteError(LineAt(start));
        return;
    }
    if (heldStart_ == npos) {
        heldStart_ = start;
        heldWidth_ = width;
    } else if (otherHeldStart_ == npos && width != heldWidth_) {
        otherHeldStart_ = start;
    }
}

void DelimitedReader::MeasureHeld() {
    if (heldStart_ == npos) return;
    if (heldWidth_ != width_) throw UnpairedQuoteError(LineAt(heldStart_));
    if (otherHeldStart_ != npos) throw UnpairedQuoteError(LineAt(otherHeldStart_));
}

bool DelimitedReader::Next(DelimitedRecord& fields) {
    fields.clear();
    cut_ = false;
    spansLines_ = false;
    const std::size_t size = text_.size();
    if (pos_ >= size) {
        // No line gave the file a width: records over lines keep one among themselves.
        if (width_ == 0 && otherHeldStart_ != npos) throw UnpairedQuoteError(LineAt(otherHeldStart_));
        return false;
    }
    const std::size_t start = pos_;
    while (true) {
        std::string field;
        if (text_[pos_] == '"') ReadQuoted(field);
        // An unquoted field, or what follows a closing quote before the next delimiter. Looked
        // for byte by byte: find_first_of searches its set once for every byte.
        std::size_t end = pos_;
        while (end < size && text_[end] != delimiter_ && text_[end] != '\r' && text_[end] != '\n') ++end;
        Append(field, text_.substr(pos_, end - pos_));
        pos_ = end;
        if (fields.size() < maxFields_) {
            fields.push_back(std::move(field));
        } else {
            field.insert(field.begin(), delimiter_);
            Append(fields.back(), field);
            cut_ = true;
        }
        if (pos_ >= size) break;
        const char stop = text_[pos_++];
        if (stop == delimiter_) {
            if (pos_ >= size) {
                if (fields.size() < maxFields_)
                    fields.emplace_back();
                else {
                    Append(fields.back(), std::string_view(&delimiter_, 1));
                    cut_ = true;
                }
                break;
            }
            continue;
        }
        if (stop == '\r' && pos_ < size && text_[pos_] == '\n') ++pos_;
        break;
    }
    EndRecord(fields, start);
    return true;
}

std::vector<DelimitedRecord> ReadDelimited(std::string_view text, char delimiter) {
    std::vector<DelimitedRecord> records;
    DelimitedReader reader(text, delimiter);
    DelimitedRecord record;
    while (reader.Next(record)) records.push_back(record);
    return records;
}

}  // namespace qlk::sheet
