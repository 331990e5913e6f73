#pragma once
// A user's click on a tab of a tab strip, through the strip's own widget.
#include <QTabBar>

#include "platform/vcl/ComCtrls.h"

namespace qlktest {

inline void ClickTab(TTabControl& tabs, int index) {
    QTabBar* bar = tabs.Widget()->findChild<QTabBar*>();
    emit bar->tabBarClicked(index);
}

}  // namespace qlktest
