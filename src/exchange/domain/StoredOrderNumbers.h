#pragma once
// Order numbers (订单号) of a file that the order file holds already. Importing a file again, or
// after a start's undo kept some of its orders, would add those orders a second time, and the
// merge would fold the copies into the originals; the user is asked first whether to skip them.
#include <string>
#include <vector>

class TADOConnection;

namespace qlk::exchange {

// The numbers of `fileNumbers` (in the file's order, repeats and empty ones allowed) that rows of
// the order file carry already, each once, in the order the file first gives them. Raises
// EDatabaseError when the order file cannot be read.
std::vector<std::string> NumbersAlreadyStored(TADOConnection& orders, const std::vector<std::string>& fileNumbers);

// The first few of `numbers`, each in quotes and cut short, with 等 after them when there are more.
std::string NamedOrderNumbers(const std::vector<std::string>& numbers);

// Whether to skip the orders of `stored`, the file's numbers already in the order file.
std::string SkipStoredOrdersQuestion(const std::vector<std::string>& stored);

// What the end of an import adds when it skipped `skipped` orders the order file had already.
std::string SkippedOrdersText(int skipped);

}  // namespace qlk::exchange
