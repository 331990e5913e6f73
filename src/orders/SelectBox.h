#pragma once
// 选择/取消 stands over the tick column's title wherever the grid's columns are, with rows or none.
class TDBGridEh;
class TCheckBox;

namespace qlk::orders {

// Places the box now and again whenever the grid's headers change their geometry.
void KeepSelectBoxOverTickColumn(TDBGridEh& grid, TCheckBox& box);
// Places the box over the tick column's title, right of the record numbers.
void PlaceSelectBox(TDBGridEh& grid, TCheckBox& box);

}  // namespace qlk::orders
