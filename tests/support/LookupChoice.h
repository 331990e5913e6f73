#pragma once
// A user's choice in a lookup combo box, through the box's own widget: the list moves to the row
// and the box's close-up handler runs, as after a click on the item.
#include <QComboBox>

#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/DBLookup.h"

namespace qlktest {

inline void ChooseInLookup(TDBLookupComboBox& box, const std::string& text) {
    auto* combo = qobject_cast<QComboBox*>(box.Widget());
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(QString::fromStdString(text));
    ASSERT_GE(index, 0) << text << " is not listed";
    emit combo->activated(index);
}

}  // namespace qlktest
