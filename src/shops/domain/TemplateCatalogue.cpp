/*
 * Edits the list of common templates while keeping the chosen index in step with the names, and
 * holds a few small rules on printing, searching and naming. The adding and removing functions
 * work on the caller's list and test before they change it, so a refusal message means the list is
 * as it was.
 */
#include "shops/domain/TemplateCatalogue.h"

#include <algorithm>

namespace qlk::shops {

namespace {

const char* const kAlreadyCommon = "请在所有模板中选一个常用模板中没有的名称！";

// The first `count` characters of UTF-8 text.
std::string FirstCharacters(const std::string& text, int count) {
    size_t end = 0;
    for (int taken = 0; end < text.size() && taken < count; ++taken) {
        // Takes one lead byte, then the continuation bytes (10xxxxxx) after it, so a character is
        // never split. Of 热敏单, nine bytes long, a count of 2 returns the first six.
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return text.substr(0, end);
}

}  // namespace

int CommonPosition(const std::vector<std::string>& names, const std::string& name) {
    const auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : static_cast<int>(at - names.begin());
}

const char* AddCommon(CommonList& list, const std::string& name) {
    if (CommonPosition(list.names, name) >= 0) return kAlreadyCommon;
    list.names.push_back(name);
    list.current = static_cast<int>(list.names.size()) - 1;
    return nullptr;
}

const char* InsertCommon(CommonList& list, const std::string& name) {
    if (list.names.empty()) return AddCommon(list, name);
    if (CommonPosition(list.names, name) >= 0) return kAlreadyCommon;
    // With none chosen, -1 becomes 0, the front. With A, B, C and B chosen, inserting X gives A,
    // X, B, C, and X is chosen at 1.
    const int at = std::max(0, list.current);
    list.names.insert(list.names.begin() + at, name);
    list.current = at;
    return nullptr;
}

const char* RemoveChosenCommon(CommonList& list) {
    // This test also covers an empty list with none chosen, and guards the erase below against a
    // negative index.
    if (list.current < 0) return "    请选择一个常用模版！   ";
    if (list.names.size() == 1) return "    请至少保留一个常用模版！   ";
    // Removing C at 2 from A, B, C leaves min(2, 1) = 1, so B is chosen; removing A keeps 0, which
    // is now B.
    list.names.erase(list.names.begin() + list.current);
    // As a tab strip does: the tab that takes the place is chosen, or the new last one.
    list.current = std::min(list.current, static_cast<int>(list.names.size()) - 1);
    return nullptr;
}

const char* ConfirmRefusal(const CommonList& list) {
    return list.names.empty() ? "    请最少添加一个常用模版！   " : nullptr;
}

bool PromoteCommon(CommonList& list, const std::string& name) {
    const int at = CommonPosition(list.names, name);
    // Only a name already in the list can be refused; a new one is put in front even of an empty
    // list.
    if (at >= 0 && list.names.size() < 2) return false;
    // The old entry goes before the new one is inserted, or the name would stand in the list
    // twice.
    if (at >= 0) list.names.erase(list.names.begin() + at);
    list.names.insert(list.names.begin(), name);
    list.current = 0;
    return true;
}

void ReplaceCommon(CommonList& list, const std::vector<std::string>& names) {
    // The name is copied out before the list is overwritten, because the old index means nothing
    // in the new order.
    const std::string chosen =
        list.current >= 0 && list.current < static_cast<int>(list.names.size()) ? list.names[list.current] : "";
    list.names = names;
    const int kept = CommonPosition(list.names, chosen);
    list.current = kept >= 0 ? kept : list.names.empty() ? -1 : 0;
}

bool PrintsThroughComponent(const std::string& templateFile, int providerMode, bool thermal, int componentTemplateId) {
    // A file name containing cn decides alone, even for a template that is not thermal.
    if (templateFile.find("cn") != std::string::npos) return true;
    return thermal && (providerMode == 4 || componentTemplateId > 0);
}

std::string TemplateSearchText(const std::string& typed) { return FirstCharacters(typed, 10); }

std::string NameGivenUp(const std::string& name) { return name + "r"; }

}  // namespace qlk::shops
