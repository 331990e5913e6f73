#pragma once
// The order rows behind the goods lines of an order open in the manual order form.
#include <string>
#include <vector>

class TADOConnection;

namespace qlk::entry {

// Deletes the order row of a removed goods line and numbers the rows of the lines that stay
// (`ordercount`, `orderno`), all in one transaction. Ids are the rows' `id` as the lines keep
// them; a line without a row (an empty id) deletes nothing and is left out of the numbering's
// rows but keeps its place in it. Raises on a database error, having changed nothing.
void RemoveLineRow(TADOConnection& orders, const std::string& removedId, const std::vector<std::string>& stayingIds);

}  // namespace qlk::entry
