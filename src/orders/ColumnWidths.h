#pragma once
// The order grids' columns a seller reads whole: a time to the second, a whole waybill number, a
// buyer's ID, a Pinduoduo order number, a template's name and a refund's state get at least the
// width a value of their usual length needs in the grid's font. Texts of several parts wrap onto
// the row's second line: the numbers of up to three parcels show two to a line, a landline and a
// mobile one to a line.
#include <QFontMetrics>
#include <QTableView>

#include <algorithm>

#include "platform/vcl/DBGridEh.h"

namespace qlk::orders {

inline void FitReadColumns(TDBGridEh& grid, int timeColumn) {
    const QTableView& view = *grid.View();
    const int margins = grid.CellTextMargins();
    auto fit = [&](TColumnEh* column, const char* sample) {
        if (column)
            column->SetWidth(
                std::max(column->Width(), view.fontMetrics().horizontalAdvance(QString::fromUtf8(sample)) + margins));
    };
    fit(grid.Columns()->Items(timeColumn), "2026-12-31 23:59:59");
    fit(grid.Columns()->FindColumnByName("快递单号"), "YT00000000000000 YT00000000000000");
    fit(grid.Columns()->FindColumnByName("昵称"), "pdd000000000");
    fit(grid.Columns()->FindColumnByName("订单号"), "231211-000000000000000");
    fit(grid.Columns()->FindColumnByName("快递"), "拼多多圆通电子面单");
    fit(grid.Columns()->FindColumnByName("电话"), "0-571-88886666");
    fit(grid.Columns()->FindColumnByName("退款"), "已拒绝");
}

}  // namespace qlk::orders
