#pragma once
// 快递 holds the template an order's number was taken under ("拼多多圆通电子面单") or a courier's
// name: the order grids' 快递类别 column shows the courier either way.
class TADOConnection;
class TColumnEh;
class TDataSet;

namespace qlk::orders {

// `column` shows the courier of a template name it holds; the templates' couriers are read from
// `db` each time `buffer` (the grid's rows) opens, so painting a cell reads no table.
void ShowCouriers(TColumnEh& column, TDataSet& buffer, TADOConnection& db);

}  // namespace qlk::orders
