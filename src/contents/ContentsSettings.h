#pragma once
// The package-contents options as the settings page holds them, and the composers' bridges to
// the main window's datasets. Everything here runs on the UI thread.
#include <vector>

#include "contents/domain/Contents.h"

class TForm1;
class TDataSet;

namespace qlk::contents {

// The options as the controls show them at this moment.
ContentsOptions ContentsOptionsOf(TForm1& form);
// The goods rows a dataset over jxc_citem holds, in its order; the cursor does not move.
GoodsCatalogue CatalogueOf(TDataSet& goods);
// The composer's view of a dataset's current row of shou.
ContentsLine ContentsLineOf(const TDataSet& order);
// The contents text of the order list's current row, its 品名 (a short name) and 规格 written back
// as composed. The only call here that a worker may make: the work runs on the UI thread.
std::string ComposeCurrentRow();

// The rebuild of "保存" on the goods page: saves the changed options, then rewrites 规格 (when the
// filter words changed) and 内件信息 (when the format changed) of every row of the order list,
// all rows in one transaction; clears both change flags. Does nothing when neither flag is set.
void RebuildListContents(TForm1& form);

}  // namespace qlk::contents
