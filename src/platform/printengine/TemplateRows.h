#pragma once
// The statements behind the template windows' lists. The print engine receives a template as a
// row number of one of these lists, so the windows and the engine share them.

namespace qlk::print {

// Express templates, as the express-template window lists them.
inline constexpr const char* kExpressTemplateRows =
    "select name,\"group\",id,\"index\",code,sort,gname,numbo,logo,typ,typtext1,typtext2,typtext3,cid,did,"
    "visible,cmid,zjid,wpid,pturl from report where (\"group\"='多打' or \"group\"='热敏') and visible>-2 "
    "order by sort";

// Delivery-note templates, as the delivery-note window lists them.
inline constexpr const char* kNoteTemplateRows =
    "select name,id,默认 from report where (\"group\"='发货单') order by sort";

// The shop table in the order the main window's shop dataset shows it.
inline constexpr const char* kShopRows = "select * from tuser order by rowid";

// The stock-up list's template file and its rows for a list condition.
inline constexpr const char* kStockListFile = "A4b.rmf";
inline constexpr const char* kStockListHead = "select 品名,商家编码,规格,sum(数量) as 数量 from shou where ";
inline constexpr const char* kStockListTail = " group by 品名,商家编码,规格";

}  // namespace qlk::print
