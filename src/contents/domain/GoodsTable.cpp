/*
 * Selects a shop's goods rows from the archive table and writes a refreshed list back into it.
 * GoodsShopOf reads the shop from the dataset's current row, GoodsListStatement turns it into a
 * parameterised select, and StoreGoodsRefresh runs that select with hidden rows included to match
 * incoming goods by zid. The modi column carries visibility: 1 is shown, 0 hidden.
 */
#include "contents/domain/GoodsTable.h"

#include <unordered_map>

#include "platform/data/ADO.h"

namespace qlk::contents {

GoodsShop GoodsShopOf(TDataSet& shops) {
    if (!shops.Active() || shops.IsEmpty()) return {};
    return {shops.FieldByName("用户名")->AsString(), shops.FieldByName("type")->AsString(),
            shops.FieldByName("lb")->AsString() == "全部"};
}

SqlFragment GoodsListStatement(const GoodsShop& shop, int listType, bool hiddenToo) {
    // Only the display list may span shops; with hidden rows included the select stays on the
    // named shop, the same rows StoreGoodsRefresh hides.
    const bool everyShop = shop.allTaobaoShops && !hiddenToo;
    SqlFragment select("select id,zid,品名,简称,modi,type,modified,shop,lb from jxc_citem where type=?",
                       {Variant(listType)});
    if (!hiddenToo) select += " and modi=1";
    select += SqlFragment(" and lb=?", {Variant(shop.type)});
    if (!everyShop) select += SqlFragment(" and shop=?", {Variant(shop.name)});
    return select;
}

void StoreGoodsRefresh(TADOConnection& archive, const GoodsShop& shop, int listType,
                       const std::vector<GoodsItem>& items, TDateTime refreshTime) {
    // Hiding comes first and each named good is set back to 1 below, so goods the platform no
    // longer names stay in the table as hidden rows.
    archive.Execute("update jxc_citem set modi=0 where type=? and lb=? and shop=?",
                    {Variant(listType), Variant(shop.type), Variant(shop.name)});
    TADOQuery goods(archive);
    goods.SetSQL(GoodsListStatement(shop, listType, true));
    goods.Open();
    std::unordered_map<std::string, TBookmark> rowOf;
    // emplace keeps the first row of a repeated zid; later duplicates are not updated and stay
    // hidden.
    for (goods.First(); !goods.Eof(); goods.Next())
        rowOf.emplace(goods.FieldByName("zid")->AsString(), goods.GetBookmark());
    for (const GoodsItem& item : items) {
        auto known = rowOf.find(item.zid);
        if (known != rowOf.end()) {
            goods.GotoBookmark(known->second);
            goods.Edit();
        } else {
            goods.Append();
        }
        goods.FieldByName("zid")->SetAsString(item.zid);
        goods.FieldByName("品名")->SetAsString(item.title);
        goods.FieldByName("type")->SetAsInteger(listType);
        goods.FieldByName("modified")->SetAsDateTime(refreshTime);
        goods.FieldByName("modi")->SetAsInteger(1);
        if (goods.FieldByName("简称")->AsString().empty()) goods.FieldByName("简称")->SetAsString(item.title);
        goods.FieldByName("shop")->SetAsString(shop.name);
        goods.FieldByName("lb")->SetAsString(shop.type);
        goods.Post();
        // Remembers an appended row too, so a zid that comes twice in items edits that row instead
        // of adding another.
        rowOf[item.zid] = goods.GetBookmark();
    }
}

}  // namespace qlk::contents
