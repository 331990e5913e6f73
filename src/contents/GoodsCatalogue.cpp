
#include "contents/ContentsSettings.h"
#include "contents/domain/GoodsTable.h"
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

const char* const kNetworkFailed = "数据获取失败！请检查网络是否已连接？";
const char* const kSaveFailed = "商品信息未能保存，请稍后再试！";

void LoadGoodsQuery(TADOQuery& goods, const GoodsShop& shop, int listType) {
    goods.Close();
    goods.SetSQL(GoodsListStatement(shop, listType, false));
    goods.Open();
}

void ReopenGrid(TMemTableEh& grid) {
    grid.Close();
    grid.Open();
}

// Edits and posts the grid's current row (or its first), so a cell being typed is stored.
void CommitGridRow(TMemTableEh& grid, bool first) {
    if (!grid.Active() || grid.IsEmpty()) return;
    if (first) grid.First();
    grid.Edit();
    grid.Post();
}

// A row added on the page is an on-sale row of the current shop, stamped now.
void StampRow(TMemTableEh& grid, const GoodsShop& shop, TDateTime now) {
    grid.FieldByName("type")->SetAsInteger(0);
    grid.FieldByName("modi")->SetAsInteger(1);
    grid.FieldByName("shop")->SetAsString(shop.name);
    grid.FieldByName("lb")->SetAsString(shop.type);
    grid.FieldByName("modified")->SetAsDateTime(now);
}

class BusyWindow {
public:
    explicit BusyWindow(const char* caption) {
        Form14->SetCaption(caption);
        Form14->Show();
    }
    ~BusyWindow() { Form14->Hide(); }
};

void OpenShopManagement() {
    if (Form31) Form31->Show();
}

}  // namespace

}  // namespace qlk::contents

using namespace qlk::contents;

void TForm1::ShowGoodsList() {
    LoadGoodsQuery(*ADOQuery4, GoodsShopOf(*ADOQuerya), RadioButton1->Tag());
    ReopenGrid(*MemTableEh2);
}

void TForm1::ReloadGoodsList() {
    LoadGoodsQuery(*ADOQuery4, GoodsShopOf(*ADOQuerya), RadioButton1->Tag());
    MemTableEh2->Close();
    // The opening's data change is the reload's own, not an edit.
    GoodsReloadMark = 1;
    MemTableEh2->Open();
}

bool TForm1::ChangeGoodsCatalogue(const char* what, const std::function<void()>& change) {
    try {
        TADOTransaction transaction(ADOConnection1);
        change();
        transaction.Commit();
        return true;
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed(what, e);
    }
    try {
        ShowGoodsList();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("goods list reload after a failed change", e);
    }
    Application->MessageBox(kSaveFailed, "提示信息", MB_OK);
    return false;
}

void TForm1::SpeedButton16Click(TObject*) {
    const GoodsShop shop = GoodsShopOf(*ADOQuerya);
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
    CommitGridRow(*MemTableEh2, true);
    const int listType = RadioButton1->Checked() ? 0 : 1;

    GoodsFetchResult fetched;
    try {
        if (shop.type != "TB") {
            LoadPddPair(PddPair::A);
            Link.PddAccessToken = ShopSess;
        }
        fetched = FetchGoodsList(shop.type, [&](int page) {
            if (shop.type == "TB") {
                TIdHTTP& client = qlk::core::ClientForThisThread(*IdHTTP1);
                const std::string url = Label61->Caption() + (listType == 0 ? "itemon.jsp" : "itemin.jsp");
                return qlk::core::PostAsHttp10(client, url, qlk::gbk::FromUtf8("sess=" + ShopSess));
            }
            return PddRouterRequest("pdd.goods.list.get", {{"is_onsale", listType == 0 ? "1" : "0"},
                                                           {"page", std::to_string(page)},
                                                           {"page_size", std::to_string(kGoodsPageSize)}});
        });
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("goods refresh request", e);
        Application->MessageBox(kNetworkFailed, "提示信息", MB_OK);
        return;
    }
    switch (fetched.outcome) {
    case GoodsFetch::Reauthorise:
        Application->MessageBox("首次使用或使用期限已到，需在基础设置-店铺管理中重新授权！", "提示信息", MB_OK);
        OpenShopManagement();
        return;
    case GoodsFetch::BadStructure: ShowMessage("结构错误"); return;
    case GoodsFetch::NoGoods: return;
    case GoodsFetch::Goods: break;
    }
    ReplyConvertedToUtf8 = fetched.converted ? 1 : 0;
    GoodsRefreshTime = ServerNow();
    if (!ChangeGoodsCatalogue("goods refresh", [&] {
            StoreGoodsRefresh(*ADOConnection1, shop, listType, fetched.items, GoodsRefreshTime);
        }))
        return;
    ShowGoodsList();
    // New names came: leaving the page offers to carry them into the orders' contents.
    GoodsListChanged = 1;
}

void TForm1::SpeedButton18Click(TObject*) {
    BusyWindow busy("数据处理中...");
    TMemTableEh& grid = *MemTableEh2;
    const GoodsShop shop = GoodsShopOf(*ADOQuerya);
    // The entry window's goods box lists the saved goods.
    TComboBox& entryGoodsBox = qlk::core::NamedControl<TComboBox>("Form10", "ComboBox5");
    TStrings& entryGoods = *entryGoodsBox.Items();
    entryGoods.Clear();
    const bool stored = ChangeGoodsCatalogue("goods save", [&] {
        CommitGridRow(grid, true);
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
        RebuildListContents();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("contents rebuild", e);
        Application->MessageBox("内件信息未能全部更新，请稍后再点保存！", "提示信息", MB_OK);
    }
    MemTableEh1->Close();
    MemTableEh1->Open();
    GoodsListChanged = 0;
}

// 添加商品 and 插入: the current row is finished and stamped, then a stamped empty row is added.
void TForm1::AddGoodsRow(bool insertBefore) {
    TMemTableEh& grid = *MemTableEh2;
    const GoodsShop shop = GoodsShopOf(*ADOQuerya);
    ChangeGoodsCatalogue("goods row added", [&] {
        if (!grid.IsEmpty()) {
            grid.Edit();
            StampRow(grid, shop, ServerNow());
            grid.Post();
        }
        DBGridEh2->SetSelectedIndex(0);
        if (insertBefore)
            grid.Insert();
        else
            grid.Append();
        StampRow(grid, shop, ServerNow());
        grid.Post();
    });
    GoodsEntryStage = 2;
    DBGridEh2->SetFocus();
}

void TForm1::SpeedButton64Click(TObject*) {
    AddGoodsRow(false);
    // The name cell opens for typing; Enter closes it, a second Enter goes on to the short name.
    DBGridEh2->SetEnterAsTab(false);
    DBGridEh2->SetEditorMode(true);
}

void TForm1::SpeedButton71Click(TObject*) { AddGoodsRow(true); }

void TForm1::SpeedButton66Click(TObject*) {
    TMemTableEh& grid = *MemTableEh2;
    if (!grid.Active() || grid.IsEmpty()) return;
    const int row = grid.RecNo();
    if (!ChangeGoodsCatalogue("goods row deleted", [&] { grid.Delete(); })) return;
    ShowGoodsList();
    grid.SetRecNo(std::min(row, grid.RecordCount()));
}

void TForm1::SpeedButton69Click(TObject*) {
    TMemTableEh& grid = *MemTableEh2;
    if (!grid.Active() || grid.IsEmpty()) return;
    CommitGridRow(grid, false);
    const std::string name = grid.FieldByName("简称")->AsString();
    if (Application->MessageBox("确定把所有简称都改为\"" + name + "\"吗？", "提示", MB_YESNO) != IDYES) return;
    ChangeGoodsCatalogue("one short name for all", [&] {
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
