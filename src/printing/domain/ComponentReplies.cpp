/*
 * Turns the answers of a print component into decisions, and cuts a multi-parcel command into
 * single ones. Configuration and preview replies are searched as plain text: the lookups by key
 * need the value directly after the colon, which CleanReply brings about by dropping blanks.
 * Progress notices take another path: FirstObject bounds the object by its brackets, NoticeObject
 * parses it, and the status and task checks read its top-level members. No function keeps state
 * between calls.
 */
#include "printing/domain/ComponentReplies.h"

#include <string_view>
#include <utility>

#include "core/domain/JsonParse.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"

namespace qlk::printing {

namespace {

// Left without its closing quote, so any item whose first key starts with these letters matches.
constexpr std::string_view kEncryptedItem = "{\"encryptedData";
constexpr std::string_view kPlainItem = "{\"data\":{\"recipient\"";
// contents, document, documents, task, command
constexpr std::string_view kCommandEnd = "]}]}}";

// The text after `key` up to the first of `ends`; nothing when the key is absent.
std::optional<std::string> ValueAfter(const std::string& reply, const std::string& key, std::string_view ends) {
    const size_t at = reply.find(key);
    if (at == std::string::npos) return std::nullopt;
    const size_t start = at + key.size();
    // Without an end character the value is the whole rest of the reply.
    const size_t end = reply.find_first_of(ends, start);
    return reply.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::optional<double> ReportedMillimetres(const std::string& reply, const char* key, std::string_view ends) {
    const auto text = ValueAfter(reply, std::string("\"") + key + "\":", ends);
    if (!text) return std::nullopt;
    double value = 0;
    if (!TryStrToFloat(*text, value)) {
        qlk::os::Log(std::string("print component: the reported ") + key + " is no number and was ignored");
        return std::nullopt;
    }
    return value;
}

std::string Centimetres(double millimetres) { return FormatFloat("0.00", millimetres / 10); }

// The first complete JSON object of a frame, found by its brackets outside strings; nothing when
// the frame does not start with one.
std::optional<std::string_view> FirstObject(std::string_view frame) {
    const std::size_t start = frame.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || frame[start] != '{') return std::nullopt;
    // Braces and brackets share one count; whether each pair matches is left to the parser. The
    // first character is a brace, so the count is 1 after the first round and the return at 0
    // comes before it could wrap.
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = start; i < frame.size(); ++i) {
        const char c = frame[i];
        if (inString) {
            // Skips the escaped character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return frame.substr(start, i + 1 - start);
        }
    }
    return std::nullopt;
}

// A notice is the first JSON object of its frame (some components end it with a NUL or a line
// break, or send two in one frame); its own members say what became of the task, not the members
// of a document inside it. What follows the object is logged when `logRest`.
std::optional<Json::Value> NoticeObject(const std::string& reply, bool logRest = false) {
    const std::optional<std::string_view> object = FirstObject(reply);
    if (!object) return std::nullopt;
    std::optional<Json::Value> notice = qlk::core::ParseJson(*object, qlk::core::JsonExtra::Refused);
    if (!notice || !notice->isObject()) return std::nullopt;
    // The object is a view into reply, so the pointer difference takes in leading white space: a
    // 7-byte object at the start of an 8-byte reply leaves 1.
    const std::size_t rest = reply.size() - (object->data() + object->size() - reply.data());
    if (logRest && rest > 0)
        qlk::os::Log("print component: " + std::to_string(rest) + " bytes after a notice's object were not read");
    return notice;
}

bool IsProgressStatus(const Json::Value& notice) {
    // On a const value a missing member reads as null, which isString turns away, so a notice
    // without a status counts as no progress.
    const Json::Value& status = notice["taskStatus"];
    return status.isString() && (status.asString() == "rendered" || status.asString() == "printed");
}

}  // namespace

std::string CleanReply(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // Blanks inside quoted values go as well, so a name with blanks comes out joined; tabs stay.
    for (char c : utf8)
        if (c != ' ' && c != '\n' && c != '\r') out += c;
    return out;
}

bool EndsFailed(const std::string& reply) {
    // Exactly two characters must follow the word, such as a closing quote and one brace; a longer
    // or shorter tail does not count.
    return reply.size() >= 8 && reply.compare(reply.size() - 8, 6, "failed") == 0;
}

int ReportedLogoFlags(const std::string& reply, bool pdd) {
    int count = 0;
    for (const char* key :
         {pdd ? "\"PrintBottomLogo\":" : "\"needBottomLogo\":", pdd ? "\"PrintTopLogo\":" : "\"needTopLogo\":"}) {
        const size_t at = reply.find(key);
        const size_t value = at + std::string_view(key).size();
        // The first letter is enough to tell true from false. The value position means nothing
        // when the key is absent, so the search result is tested first.
        if (at != std::string::npos && value < reply.size() && reply[value] == 't') ++count;
    }
    return count;
}

OffsetBoxes TakeReportedOffsets(const std::string& reply, OffsetBoxes boxes, const std::string& templateId) {
    const bool onePart = Contains(templateId, "cn-1");
    const bool noneApplied = boxes.applied == "0";
    if (const auto h = ReportedMillimetres(reply, "horizontalOffset", ",")) {
        // The two rules exclude each other through onePart. Without "cn-1" an untouched box takes
        // up to 8 mm, so 5 gives "0.50", while 12 leaves it at "0.00". With "cn-1" only more than
        // 8 mm is taken, so 12 gives "1.20" and 5 changes nothing, and the box's own text is not
        // looked at.
        if (*h != 0 && noneApplied && boxes.horizontal == "0.00" && !onePart)
            boxes.horizontal = *h > 8 ? "0.00" : Centimetres(*h);
        if (*h > 8 && onePart && noneApplied) boxes.horizontal = Centimetres(*h);
    }
    if (const auto v = ReportedMillimetres(reply, "verticalOffset", ",}")) {
        // The vertical offset has no 8 mm limit and no template case: -3 gives "-0.30". A reported
        // 0 leaves the box alone.
        if (*v != 0 && boxes.vertical == "0.00" && noneApplied) boxes.vertical = Centimetres(*v);
    }
    return boxes;
}

bool IsProgressNotice(const std::string& reply) {
    const std::optional<Json::Value> notice = NoticeObject(reply, true);
    return notice && IsProgressStatus(*notice);
}

bool IsNoticeOfTask(const std::string& reply, const std::string& taskId) {
    const std::optional<Json::Value> notice = NoticeObject(reply);
    // An empty task id is refused first, as it would otherwise equal an empty taskID in the
    // notice.
    if (taskId.empty() || !notice || !IsProgressStatus(*notice)) return false;
    // Written as a text or, by some components, as a bare whole number.
    const Json::Value& id = std::as_const(*notice)["taskID"];
    if (id.isString()) return id.asString() == taskId;
    // The number is compared by its decimal digits, so 42 matches "42" but not "042"; a negative
    // or fractional id matches nothing.
    return id.isUInt64() && std::to_string(id.asUInt64()) == taskId;
}

std::optional<std::string> PreviewAddress(const std::string& reply) {
    const size_t at = reply.find("http");
    if (at == std::string::npos) return std::nullopt;
    const size_t end = reply.find('"', at);
    std::string address = reply.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Only the first "http" is tried: when it does not begin an address, a later one in the reply
    // is not looked for.
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) return std::nullopt;
    return address;
}

std::vector<std::string> SplitAtBlanks(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t blank = text.find(' ', start);
        // Each blank ends a part, so two in a row give an empty part between them, and an empty
        // text gives one empty part rather than none.
        parts.push_back(text.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) return parts;
        start = blank + 1;
    }
}

std::vector<std::string> FurtherParcelCommands(const std::string& command, const std::string& parcelNumbers,
                                               const std::string& taskId, const std::string& printer) {
    std::vector<std::string> commands;
    if (command.size() < kCommandEnd.size() ||
        command.compare(command.size() - kCommandEnd.size(), kCommandEnd.size(), kCommandEnd) != 0)
        return commands;
    // The position just behind the last item, where the closing brackets start; it bounds the last
    // parcel, which has no next item.
    const size_t contentsEnd = command.size() - kCommandEnd.size();
    // The waybill items of the parcels in order, either form; the custom-area item of each parcel
    // lies between its waybill item and the next one.
    struct Item {
        size_t at;
        bool encrypted;
    };
    std::vector<Item> items;
    // Every opening brace is tried, nested ones too; only the two literals decide what starts a
    // waybill item.
    for (size_t at = command.find('{'); at != std::string::npos; at = command.find('{', at + 1)) {
        if (command.compare(at, kEncryptedItem.size(), kEncryptedItem) == 0)
            items.push_back({at, true});
        else if (command.compare(at, kPlainItem.size(), kPlainItem) == 0)
            items.push_back({at, false});
    }
    const std::vector<std::string> numbers = SplitAtBlanks(parcelNumbers);
    // Item 0 is the parcel the command itself prints, so the loop starts at 1. Items and numbers
    // are paired by position, and the shorter list ends it.
    for (size_t k = 1; k < items.size() && k < numbers.size(); ++k) {
        // A plain item is skipped here and not while collecting, so it keeps its index and still
        // marks where the parcel before it ends.
        if (!items[k].encrypted) continue;
        // One less than the next item's start drops the comma between them: with items at 100 and
        // 180 the cut takes bytes 100 to 178.
        const size_t end = k + 1 < items.size() ? items[k + 1].at - 1 : contentsEnd;
        const std::string contents = command.substr(items[k].at, end - items[k].at);
        // The index is appended to the task id, so parcel 2 of task "77" runs as "772" and its
        // notices do not pass IsNoticeOfTask for "77".
        commands.push_back("{\"cmd\":\"print\",\"requestID\":\"2\",\"version\":\"1.0\",\"task\":{\"taskID\":\"" +
                           taskId + std::to_string(k) + "\",\"preview\":false,\"printer\":\"" + printer +
                           "\",\"notifyMode\":[\"print\"],\"previewType\":\"image\",\"documents\":[{\"documentID\":\"" +
                           numbers[k] + "\",\"contents\":[" + contents + "]}]}}");
    }
    return commands;
}

}  // namespace qlk::printing
