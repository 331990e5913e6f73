#include "waybill/domain/SortingMark.h"

#include <QString>

namespace qlk::waybill {

namespace {

// Up to `count` characters of `text` from character `from` on (from 0).
std::string Characters(const std::string& text, qsizetype from, qsizetype count) {
    const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return from >= whole.size() ? std::string() : whole.mid(from, count).toStdString();
}

qsizetype CharacterIndexOf(const std::string& text, const char* key) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).indexOf(QString::fromUtf8(key));
}

// The value `offset` characters behind the key (behind the text's start when there is no key),
// at most 100 characters and cut before a quote.
std::string ValueBehind(const std::string& text, const char* key, qsizetype offset) {
    const std::string value = Characters(text, CharacterIndexOf(text, key) + offset, 100);
    return value.substr(0, value.find('"'));
}

}  // namespace

std::optional<std::string> SortingMark(const std::string& reply, bool zto) {
    if (reply.find("\"mark\"") == std::string::npos && reply.find("\"printMark\"") == std::string::npos)
        return std::nullopt;
    const qsizetype markAt = CharacterIndexOf(reply, "mark");
    const std::string cut = Characters(reply, markAt < 0 ? 0 : markAt, 200);
    std::string mark;
    if (zto) mark = ValueBehind(cut, "printMark", 12);
    if (mark.empty()) mark = ValueBehind(cut, "mark", 7);
    return mark;
}

}  // namespace qlk::waybill
