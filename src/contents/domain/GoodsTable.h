#pragma once
// The goods catalogue (jxc_citem in the archive file) of the settings page: which rows a shop's
// list shows, and a refresh's write of the goods a platform named.
#include <string>
#include <vector>

#include "contents/domain/GoodsReply.h"
#include "platform/data/SqlFragment.h"
#include "platform/text/SysUtils.h"

class TADOConnection;
class TDataSet;

namespace qlk::contents {

struct GoodsShop {
    std::string name;  // 用户名
    std::string type;  // tuser.type, stored in jxc_citem.lb
    bool allTaobaoShops = false;
};

// The shop the shop list stands on; an empty name when it shows none.
GoodsShop GoodsShopOf(TDataSet& shops);

// The catalogue rows of one shop's list (`listType` 0 on sale, 1 in stock): the shown rows, or
// every row (hidden ones too) for a refresh. The all-Taobao-shops row shows the goods of every
// shop of its type.
SqlFragment GoodsListStatement(const GoodsShop& shop, int listType, bool hiddenToo);

// Hides the shop's list and shows the named goods, each on the row of its zid (a new row for a
// zid not seen), stamped `refreshTime`; a short name typed earlier stays. The caller holds the
// transaction.
void StoreGoodsRefresh(TADOConnection& archive, const GoodsShop& shop, int listType,
                       const std::vector<GoodsItem>& items, TDateTime refreshTime);

}  // namespace qlk::contents
