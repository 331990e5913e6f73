
#include <unordered_map>

#include "contents/ContentsSettings.h"
#include "contents/GoodsReply.h"
#include "core/MakerServer.h"
#include "core/NamedControls.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "platform/net/IdHTTP.h"
#include "platform/os/Log.h"
#include "platform/text/Gbk.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Input.h"
#include "shops/Unit31.h"

namespace qlk::contents {

namespace {

const char* const kGoodsColumns = "select id,zid,品名,简称,modi,type,modified,shop,lb from jxc_citem";
const char* const kNetworkFailed = "数据获取失败！请检查网络是否已连接？";
const char* const kSaveFailed = "商品信息未能保存，请稍后再试！";
// The router's largest page; a shop with more goods than pages times this is cut off.
constexpr int kPageSize = 100;
constexpr int kMaxPages = 200;

struct GoodsShop {
    std::string name;  // 用户名
    std::string type;  // tuser.type, stored in jxc_citem.lb
    bool allTaobaoShops = false;
};

GoodsShop CurrentShop(TForm1& form) {
    TDataSet& shops = *form.ADOQuerya;
    if (!shops.Active() || shops.IsEmpty()) return {};
    return {shops.FieldByName("用户名")->AsString(), shops.FieldByName("type")->AsString(),
            shops.FieldByName("lb")->AsString() == "全部"};
}

int ListType(TForm1& form) { return form.RadioButton1->Tag(); }

// The catalogue query on one shop's list: the shown rows, or every row (hidden ones too) for a
// refresh. The all-Taobao-shops row shows the goods of every shop of its type.
void LoadGoodsQuery(TForm1& form, int listType, bool hiddenToo) {
    const GoodsShop shop = CurrentShop(form);
    const bool everyShop = shop.allTaobaoShops && !hiddenToo;
    TADOQuery& goods = *form.ADOQuery4;
    goods.Close();
    goods.SQL()->SetText(std::string(kGoodsColumns) + " where type=:type" + (hiddenToo ? "" : " and modi=1") +
                         " and lb=:lb" + (everyShop ? "" : " and shop=:shop"));
    goods.Parameters()->ParamByName("type")->SetValue(listType);
    goods.Parameters()->ParamByName("lb")->SetValue(shop.type);
    if (!everyShop) goods.Parameters()->ParamByName("shop")->SetValue(shop.name);
    goods.Open();
}

void ReopenGrid(TForm1& form) {
    form.MemTableEh2->Close();
    form.MemTableEh2->Open();
}

// Edits and posts the grid's current row (or its first), so a cell being typed is stored.
void CommitGridRow(TForm1& form, bool first) {
    TMemTableEh& grid = *form.MemTableEh2;
    if (!grid.Active() || grid.IsEmpty()) return;
    if (first) grid.First();
    grid.Edit();
    grid.Post();
}

// A row added on the page is an on-sale row of the current shop, stamped now.
void StampRow(TForm1& form) {
    const GoodsShop shop = CurrentShop(form);
    TMemTableEh& grid = *form.MemTableEh2;
    grid.FieldByName("type")->SetAsInteger(0);
    grid.FieldByName("modi")->SetAsInteger(1);
    grid.FieldByName("shop")->SetAsString(shop.name);
    grid.FieldByName("lb")->SetAsString(shop.type);
    grid.FieldByName("modified")->SetAsDateTime(form.ServerNow());
}

// Runs one change of the catalogue in a transaction; a failure leaves the catalogue as it was,
// tells the user and reloads the grid from the file.
template <typename Change>
bool ChangeCatalogue(TForm1& form, const char* what, Change change) {
    try {
        TADOTransaction transaction(form.ADOConnection1);
        change();
        transaction.Commit();
        return true;
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed(what, e);
    }
    try {
        LoadGoodsQuery(form, ListType(form), false);
        ReopenGrid(form);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("goods list reload after a failed change", e);
    }
    Application->MessageBox(kSaveFailed, "提示信息", MB_OK);
    return false;
}

class BusyWindow {
public:
    explicit BusyWindow(const char* caption) {
        Form14->SetCaption(caption);
        Form14->Show();
    }
    ~BusyWindow() { Form14->Hide(); }
};

bool AsksForAuthorisation(const std::string& reply) { return reply.substr(0, 13).find("error_") != std::string::npos; }

enum class Fetch { Goods, NoGoods, Reauthorise, BadStructure };

struct FetchResult {
    Fetch outcome = Fetch::NoGoods;
    std::vector<GoodsItem> items;
    bool converted = false;
};

// Reads one reply into `into`; Goods when it named goods. `elements` counts the reply's goods.
Fetch TakeReply(const std::string& bytes, const GoodsKeys& keys, FetchResult& into, std::optional<long long>& total,
                std::size_t& elements) {
    elements = 0;
    const std::string reply = Trim(bytes);
    if (reply.find(keys.id) == std::string::npos)
        return AsksForAuthorisation(reply) ? Fetch::Reauthorise : Fetch::NoGoods;
    std::optional<GoodsPage> page = ReadGoodsReply(reply, keys);
    if (!page) return Fetch::BadStructure;
    into.converted = into.converted || page->convertedToUtf8;
    if (page->totalCount) total = page->totalCount;
    elements = page->elements;
    for (GoodsItem& item : page->items) into.items.push_back(std::move(item));
    return Fetch::Goods;
}

// Every page of the shown list from the platform; raises on a network failure.
FetchResult FetchGoods(TForm1& form, const GoodsShop& shop, int listType) {
    const GoodsKeys keys = GoodsKeysFor(shop.type);
    FetchResult result;
    std::optional<long long> total;
    std::size_t elements = 0;
    if (shop.type == "TB") {
        TIdHTTP& client = qlk::core::ClientForThisThread(*form.IdHTTP1);
        const std::string url = form.Label61->Caption() + (listType == 0 ? "itemon.jsp" : "itemin.jsp");
        result.outcome = TakeReply(qlk::core::PostAsHttp10(client, url, gbk::FromUtf8("sess=" + form.ShopSess)), keys,
                                   result, total, elements);
        return result;
    }
    form.LoadPddPair(TForm1::PddPair::A);
    form.Link.PddAccessToken = form.ShopSess;
    // The goods are hidden only after every page came: a short page, or the total reached, ends
    // the list; a page that asks for authorisation or does not parse ends the refresh.
    for (int page = 1; page <= kMaxPages; ++page) {
        const std::string reply =
            form.PddRouterRequest("pdd.goods.list.get", {{"is_onsale", listType == 0 ? "1" : "0"},
                                                         {"page", std::to_string(page)},
                                                         {"page_size", std::to_string(kPageSize)}});
        const Fetch got = TakeReply(reply, keys, result, total, elements);
        if (got == Fetch::Reauthorise || got == Fetch::BadStructure) return {got, {}, false};
        if (page == 1) result.outcome = got;
        if (got == Fetch::NoGoods || elements < static_cast<std::size_t>(kPageSize)) break;
        if (total && static_cast<long long>(page) * kPageSize >= *total) break;
    }
    return result;
}

// Shows the named goods and hides the rest of the list, in one transaction.
void StoreRefresh(TForm1& form, const GoodsShop& shop, int listType, const std::vector<GoodsItem>& items) {
    form.ADOConnection1->Execute("update jxc_citem set modi=0 where type=? and lb=? and shop=?",
                                 {Variant(listType), Variant(shop.type), Variant(shop.name)});
    LoadGoodsQuery(form, listType, true);
    TADOQuery& goods = *form.ADOQuery4;
    std::unordered_map<std::string, TBookmark> rowOf;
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
        goods.FieldByName("modified")->SetAsDateTime(form.GoodsRefreshTime);
        goods.FieldByName("modi")->SetAsInteger(1);
        if (goods.FieldByName("简称")->AsString().empty()) goods.FieldByName("简称")->SetAsString(item.title);
        goods.FieldByName("shop")->SetAsString(shop.name);
        goods.FieldByName("lb")->SetAsString(shop.type);
        goods.Post();
        rowOf[item.zid] = goods.GetBookmark();
    }
}

void OpenShopManagement() {
    if (Form31) Form31->Show();
}

void ReloadGoodsList(TForm1& form) {
    LoadGoodsQuery(form, ListType(form), false);
    form.MemTableEh2->Close();
    // The opening's data change is the reload's own, not an edit.
    form.GoodsReloadMark = 1;
    form.MemTableEh2->Open();
}

}  // namespace

}  // namespace qlk::contents

void TForm1::ReloadGoodsList() { qlk::contents::ReloadGoodsList(*this); }

using namespace qlk::contents;

void TForm1::SpeedButton16Click(TObject*) {
    const GoodsShop shop = CurrentShop(*this);
    if (shop.name.empty()) {
        ShowMessage("无法获取店铺商品信息，请先添加店铺！");
        OpenShopManagement();
        return;
    }
    if (shop.allTaobaoShops) {
        ShowMessage("请分别选择相应店铺后再刷新！");
        return;
    }
    if (shop.name == "admin") return;
    BusyWindow busy("数据处理中...");
    CommitGridRow(*this, true);
    const int listType = RadioButton1->Checked() ? 0 : 1;

    FetchResult fetched;
    try {
        fetched = FetchGoods(*this, shop, listType);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("goods refresh request", e);
        Application->MessageBox(kNetworkFailed, "提示信息", MB_OK);
        return;
    }
    switch (fetched.outcome) {
    case Fetch::Reauthorise:
        Application->MessageBox("首次使用或使用期限已到，需在基础设置-店铺管理中重新授权！", "提示信息", MB_OK);
        OpenShopManagement();
        return;
    case Fetch::BadStructure: ShowMessage("结构错误"); return;
    case Fetch::NoGoods: return;
    case Fetch::Goods: break;
    }
    ReplyConvertedToUtf8 = fetched.converted ? 1 : 0;
    GoodsRefreshTime = ServerNow();
    if (!ChangeCatalogue(*this, "goods refresh", [&] { StoreRefresh(*this, shop, listType, fetched.items); })) return;
    LoadGoodsQuery(*this, ListType(*this), false);
    ReopenGrid(*this);
    // New names came: leaving the page offers to carry them into the orders' contents.
    GoodsListChanged = 1;
}

void TForm1::SpeedButton18Click(TObject*) {
    BusyWindow busy("数据处理中...");
    TMemTableEh& grid = *MemTableEh2;
    const GoodsShop shop = CurrentShop(*this);
    // The entry window's goods box lists the saved goods.
    TComboBox& entryGoodsBox = qlk::core::NamedControl<TComboBox>("Form10", "ComboBox5");
    TStrings& entryGoods = *entryGoodsBox.Items();
    entryGoods.Clear();
    const bool stored = ChangeCatalogue(*this, "goods save", [&] {
        CommitGridRow(*this, true);
        if (!grid.Active()) return;
        for (grid.First(); !grid.Eof(); grid.Next()) {
            grid.Edit();
            if (grid.FieldByName("type")->IsNull()) {
                grid.FieldByName("type")->SetAsInteger(0);
                grid.FieldByName("lb")->SetAsString(shop.type);
                grid.FieldByName("shop")->SetAsString(shop.name);
            }
            if (grid.FieldByName("modi")->IsNull()) grid.FieldByName("modi")->SetAsInteger(1);
            if (grid.FieldByName("modified")->IsNull()) grid.FieldByName("modified")->SetAsDateTime(ServerNow());
            grid.Post();  // written through to the catalogue row
            const std::string shortName = grid.FieldByName("简称")->AsString();
            entryGoods.Add(shortName.empty() ? grid.FieldByName("品名")->AsString() : shortName);
        }
    });
    if (!stored) return;
    if (entryGoods.Count() > 0) entryGoodsBox.SetItemIndex(0);
    try {
        RebuildListContents(*this);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("contents rebuild", e);
        Application->MessageBox("内件信息未能全部更新，请稍后再点保存！", "提示信息", MB_OK);
    }
    MemTableEh1->Close();
    MemTableEh1->Open();
    GoodsListChanged = 0;
}

namespace {

// 添加商品 and 插入: the current row is finished and stamped, then a stamped empty row is added.
void AddGoodsRow(TForm1& form, bool insertBefore) {
    TMemTableEh& grid = *form.MemTableEh2;
    ChangeCatalogue(form, "goods row added", [&] {
        if (!grid.IsEmpty()) {
            grid.Edit();
            StampRow(form);
            grid.Post();
        }
        form.DBGridEh2->SetSelectedIndex(0);
        if (insertBefore)
            grid.Insert();
        else
            grid.Append();
        StampRow(form);
        grid.Post();
    });
    form.GoodsEntryStage = 2;
    form.DBGridEh2->SetFocus();
}

}  // namespace

void TForm1::SpeedButton64Click(TObject*) {
    AddGoodsRow(*this, false);
    // The name cell opens for typing; Enter closes it, a second Enter goes on to the short name.
    DBGridEh2->SetEnterAsTab(false);
    DBGridEh2->SetEditorMode(true);
}

void TForm1::SpeedButton71Click(TObject*) { AddGoodsRow(*this, true); }

void TForm1::SpeedButton66Click(TObject*) {
    TMemTableEh& grid = *MemTableEh2;
    if (!grid.Active() || grid.IsEmpty()) return;
    const int row = grid.RecNo();
    if (!ChangeCatalogue(*this, "goods row deleted", [&] { grid.Delete(); })) return;
    LoadGoodsQuery(*this, ListType(*this), false);
    ReopenGrid(*this);
    grid.SetRecNo(std::min(row, grid.RecordCount()));
}

void TForm1::SpeedButton69Click(TObject*) {
    TMemTableEh& grid = *MemTableEh2;
    if (!grid.Active() || grid.IsEmpty()) return;
    CommitGridRow(*this, false);
    const std::string name = grid.FieldByName("简称")->AsString();
    if (Application->MessageBox("确定把所有简称都改为\"" + name + "\"吗？", "提示", MB_YESNO) != IDYES) return;
    ChangeCatalogue(*this, "one short name for all", [&] {
        for (grid.First(); !grid.Eof(); grid.Next()) {
            grid.Edit();
            grid.FieldByName("简称")->SetAsString(name);
            grid.Post();
        }
    });
}

void TForm1::RadioButton1Click(TObject*) {
    if (!RadioButton1->Checked()) return;
    RadioButton1->SetTag(0);
    ReloadGoodsList();
}

void TForm1::RadioButton2Click(TObject*) {
    if (!RadioButton2->Checked()) return;
    RadioButton1->SetTag(1);
    ReloadGoodsList();
}

void TForm1::DBGridEh2KeyDown(TObject*, WORD& key, TShiftState) {
    if (key == VK_RETURN && GoodsEntryStage == 2) {
        GoodsEntryStage = 1;
    } else if (key == VK_RETURN && GoodsEntryStage == 1) {
        DBGridEh2->SetEnterAsTab(true);
        GoodsEntryStage = 0;
        qlk::vcl::SendKeyPress(VK_RETURN);
    }
    TField* field = DBGridEh2->SelectedField();
    if (field && field->FieldName() == "简称" && !CheckBox84->Checked()) CheckBox84->SetChecked(true);
}

void TForm1::DataSource3DataChange(TObject*, TField*) {
    if (!MemTableEh2->Active()) return;  // closing the list is no change of it
    if (GoodsReloadMark == 1) {
        GoodsReloadMark = 0;
        return;
    }
    // Moving between rows changes nothing: only a value typed into a row or a new row does, so
    // leaving the page does not ask to save a list nobody touched.
    const TDataSetState state = MemTableEh2->State();
    if (state == dsEdit || state == dsInsert) GoodsListChanged = 1;
}

void TForm1::MemTableEh2AfterEdit(TDataSet*) { ContentsFormatChanged = 1; }
