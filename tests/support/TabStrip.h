#pragma once
// A user's click on a tab of a tab strip, through the bar of the row that shows it.
#include <gtest/gtest.h>

#include <QTabBar>

#include <algorithm>

#include "platform/vcl/ComCtrls.h"

namespace qlktest {

// The strip's bars top to bottom, the rows in use only.
inline QList<QTabBar*> TabRows(TTabControl& tabs) {
    QList<QTabBar*> rows;
    for (QTabBar* bar : tabs.Widget()->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
        if (bar->count() > 0) rows.push_back(bar);
    std::sort(rows.begin(), rows.end(), [](QTabBar* a, QTabBar* b) { return a->y() < b->y(); });
    return rows;
}

inline void ClickTab(TTabControl& tabs, int index) {
    for (QTabBar* bar : TabRows(tabs)) {
        if (index < bar->count()) {
            emit bar->tabBarClicked(index);
            return;
        }
        index -= bar->count();
    }
    ADD_FAILURE() << "the strip shows no such tab";
}

}  // namespace qlktest
