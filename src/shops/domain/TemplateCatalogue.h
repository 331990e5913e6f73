#pragma once
// The rules of the template window's catalogue: the list of common templates (the tabs), which
// templates print through the print component, and how a name is searched and kept unique.
#include <string>
#include <vector>

namespace qlk::shops {

// The common templates by name, in tab order, and the chosen one (-1 for none).
struct CommonList {
    std::vector<std::string> names;
    int current = -1;
};

// The position of `name` in the list; -1 when it is not there.
int CommonPosition(const std::vector<std::string>& names, const std::string& name);
// Each change returns the message that refuses it, or null when it was made; the changed entry
// becomes the chosen one.
// `name` goes at the end.
const char* AddCommon(CommonList& list, const std::string& name);
// `name` goes in front of the chosen one (in front of all with none chosen); into an empty list
// as AddCommon.
const char* InsertCommon(CommonList& list, const std::string& name);
// The chosen one leaves the list, which keeps at least one.
const char* RemoveChosenCommon(CommonList& list);
// A catalogue is confirmed with one common template at least.
const char* ConfirmRefusal(const CommonList& list);
// `name` moves to the front and is chosen; false when it was left alone, being the only one.
bool PromoteCommon(CommonList& list, const std::string& name);
// The list replaced by `names`: the chosen name stays chosen when it is still there, else the
// first is chosen.
void ReplaceCommon(CommonList& list, const std::vector<std::string>& names);

// A Cainiao template file, or a thermal template of the Pinduoduo provider (4) or with a
// component template id, prints through the print component.
bool PrintsThroughComponent(const std::string& templateFile, int providerMode, bool thermal, int componentTemplateId);

// What the find box looks for: the first ten characters typed.
std::string TemplateSearchText(const std::string& typed);

// Template names stay unique: a template that bears a name given to another gives it up for this.
std::string NameGivenUp(const std::string& name);

}  // namespace qlk::shops
