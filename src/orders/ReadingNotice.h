#pragma once
// A grid's list read on a worker while the window goes on; the emptied grid says what it waits for.
#include <functional>
#include <string>

#include "core/FormBuild.h"
#include "platform/data/ADO.h"
#include "platform/vcl/Responsive.h"

namespace qlk::orders {

// `list` reads aside, and the notice `name` over `grid`'s place tells the rows of `what` read so far.
// `stop`, when given, shows beside the notice and is the one control the user can press meanwhile;
// `closeRefused` hears of a window's × kept from it.
inline TLabel* ReadAsideWithNotice(TComponent* owner, TWinControl* grid, const char* name, TCustomADODataSet& list,
                                   const std::string& what, TControl* stop = nullptr,
                                   std::function<void()> closeRefused = {}) {
    TLabel* notice = qlk::core::PlaceHidden<TLabel>(owner, grid, name, 40, 140, 320, 28);
    notice->SetTransparent(false);
    notice->SetColor(clInfoBk);
    notice->SetLayout(tlCenter);
    list.SetReadAside(qlk::vcl::AsideWhilePainting(
        notice, [what](long long rows) { return "正在读取" + what + "，已读取 " + std::to_string(rows) + " 条..."; },
        stop, std::move(closeRefused), "正在读取" + what + "，请等读取完成后再操作！"));
    return notice;
}

}  // namespace qlk::orders
