#pragma once
// The statements behind the template windows' lists. The print engine receives a template as a
// row number of one of these lists, so the windows and the engine's row provider share them.

namespace qlk::shops {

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

}  // namespace qlk::shops
