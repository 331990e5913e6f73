#pragma once
// Two datasets over one table need not list its rows in the same order: one follows the other by
// the row's key, never by position.
#include "platform/data/DataSet.h"

namespace qlk::data {

// Puts `target` on the row `source` stands on, found by `key`; false, `target` left where it was,
// when `source` stands on no row or `target` does not hold it.
inline bool LocateSameRow(TDataSet& target, TDataSet& source, const char* key) {
    if (!source.Active() || source.IsEmpty() || !target.Active()) return false;
    const Variant id = source.FieldByName(key)->Value();
    return !id.IsNull() && target.Locate(key, id);
}

}  // namespace qlk::data
