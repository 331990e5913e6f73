#pragma once
// Reading what a print component answers. Replies are read as texts, by the keys and literals
// they carry, as the components write them; progress notices are read as JSON.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlk::printing {

// The reply as it is read: without blanks, line feeds and carriage returns.
std::string CleanReply(std::string_view utf8);

// A reply that ends with the status value "failed".
bool EndsFailed(const std::string& reply);

// How many of the two logo flags a configuration reply reports true; `pdd` reads the Pinduoduo
// component's keys.
int ReportedLogoFlags(const std::string& reply, bool pdd);

// The dialog's offset boxes: 上下偏移, 左右偏移 (centimetres, two decimals) and the hidden flag
// that reads "0" while the user has applied no offsets for the printer.
struct OffsetBoxes {
    std::string vertical;
    std::string horizontal;
    std::string applied;
    friend bool operator==(const OffsetBoxes&, const OffsetBoxes&) = default;
};

// The boxes after the offsets a configuration reply reports (millimetres) have been taken over
// where the user has set none. A reported offset without a number leaves its box, and is logged.
OffsetBoxes TakeReportedOffsets(const std::string& reply, OffsetBoxes boxes, const std::string& templateId);

// A notice, the first JSON object of the reply, whose own "taskStatus" is "rendered" or
// "printed". Whatever follows the object is not read, and is logged.
bool IsProgressNotice(const std::string& reply);
// A progress notice whose own "taskID" is the task out, `taskId`: one that names another task (an
// earlier order's, a further parcel's) or none at all does not count, as it cannot say what was
// printed; nor does a task id or status met deeper inside it.
bool IsNoticeOfTask(const std::string& reply, const std::string& taskId);

// The picture address of a preview reply, from its first "http" to the next quote, when it is an
// http or https address.
std::optional<std::string> PreviewAddress(const std::string& reply);

// The further parcels of a multi-parcel print command, one command each: parcel k (from 1) of
// `parcelNumbers` (single blanks between the numbers) with its waybill item in the encrypted form
// and the custom-area item after it, both cut out of `command`. A parcel in the plain form is not
// sent again.
std::vector<std::string> FurtherParcelCommands(const std::string& command, const std::string& parcelNumbers,
                                               const std::string& taskId, const std::string& printer);

// `text` cut at single blanks.
std::vector<std::string> SplitAtBlanks(const std::string& text);

}  // namespace qlk::printing
