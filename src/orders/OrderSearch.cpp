// "查询": the order list under the time range, status, shop and one search criterion, the masked
// look-up on the maker's server, and the quick search.
#include <json/json.h>

#include <exception>
#include <optional>
#include <vector>

#include "core/MakerServer.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "orders/OrderTable.h"
#include "orders/OrderSearch.h"
#include "orders/SearchConditions.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"

namespace qlk::orders {

namespace {

SqlFragment Like(const char* column, const std::string& text) { return SqlContains(SqlFragment(column), text); }

}  // namespace

SqlFragment FlagCondition(int valuePosition) {
    return "旗帜=" + SqlFragment::Value(valuePosition >= 1 && valuePosition <= 5 ? valuePosition : -1);
}

const char* NumberColumn(const std::string& field) {
    if (field == "商品总数") return "总数量";
    if (field == "商品总额") return "(ifnull(付款总额,0)-ifnull(运费,0)-ifnull(其它,0))";
    if (field == "运费险") return "运费险";
    if (field == "总重") return "总重";
    return nullptr;
}

SqlFragment BuyerMessageCondition(const std::string& value) {
    if (value == "非空") return "trim(买家留言)<>''";
    if (value.find("EMS") != std::string::npos)
        return "(买家留言 like '%EMS%' or 买家留言 like '%ems%' or 买家留言 like '%特快专递%')";
    if (value.find("邮政") != std::string::npos) return "(买家留言 like '%邮政%' or 买家留言 like '%邮局%')";
    return Like("买家留言", value);
}

bool IsNumberField(const std::string& field) { return NumberColumn(field) != nullptr; }

SqlFragment QuickSearchCondition(const std::string& text) {
    return "(" + Like("昵称", text) + " or " + Like("电话", text) + " or " + Like("姓名", text) + " or " +
           Like("内件信息", text) + " or " + Like("快递单号", text) + ")";
}

std::optional<Criterion> CriterionFor(const std::string& field, const std::string& value, bool taobaoShop,
                                      int valuePosition) {
    using F = Criterion::Form;
    if (field == "买家ID") return Criterion{F::Lines, Like("昵称", value)};
    if (field == "收件人")
        return taobaoShop ? Criterion{F::Masked, {}, "receiver_name"} : Criterion{F::Matching, Like("name", value)};
    if (field == "手机号")
        return taobaoShop ? Criterion{F::Masked, {}, "receiver_mobile"} : Criterion{F::Matching, Like("手机", value)};
    if (field == "电话")
        return taobaoShop ? Criterion{F::Masked, {}, "receiver_phone"}
                          : Criterion{F::Matching, SqlContains("(ifnull(手机,'')||ifnull(固话,''))", value)};
    if (field == "订单号") return Criterion{F::Lines, Like("订单号", value)};
    if (field == "快递单号") {
        if (value == "空") return Criterion{F::Lines, "gid<2 and (快递单号='' or 快递单号 is null)"};
        if (value == "非空") return Criterion{F::Lines, "gid<2 and 快递单号<>''"};
        return Criterion{F::Lines, "gid<2 and " + Like("快递单号", value)};
    }
    if (field == "到达省份") return Criterion{F::Matching, ProvinceCondition(value)};
    if (field == "抵达区域") return Criterion{F::Matching, AreaCondition(value)};
    if (field == "快递类别") return Criterion{F::Lines, Like("快递", value)};
    if (field == "买家留言") return Criterion{F::Lines, BuyerMessageCondition(value)};
    if (field == "卖家备注") return Criterion{F::Lines, Like("卖家备注", value)};
    if (field == "商品信息") return Criterion{F::Lines, "gid<2 and " + Like("内件信息", value)};
    if (field == "商家编码") return Criterion{F::Lines, Like("商家编码", value)};
    if (field == "总重" && value == "0") return Criterion{F::Lines, "gid<2 and (总重=0 or 总重 is null)"};
    if (const char* column = NumberColumn(field)) {
        std::optional<SqlFragment> condition = NumberCondition(column, value);
        if (!condition) return std::nullopt;
        return Criterion{F::Lines, "gid<2 and " + *condition};
    }
    if (field == "旗帜") return Criterion{F::Lines, FlagCondition(valuePosition)};
    if (field == "店铺") return Criterion{F::Matching, Like("店铺", value)};
    if (field == "综合查询") return Criterion{F::Lines, QuickSearchCondition(value)};
    return std::nullopt;
}

std::string MaskedLookupArgument(const std::string& from, const std::string& to, const std::string& key,
                                 const std::string& value) {
    return qlk::core::ArgumentValue("[{\"start_created\":" + qlk::core::JsonString(from) +
                                    ",\"end_created\":" + qlk::core::JsonString(to) + ",\"" + key +
                                    "\":" + qlk::core::JsonString(value) + "}]");
}

std::vector<std::string> MaskedLookupIds(const std::string& reply) {
    const std::string text = Trim(reply);
    const size_t key = text.find("\"string\"");
    if (key == std::string::npos) return {};
    const size_t open = text.find('[', key);
    const size_t close = text.find("]}", key);
    if (open == std::string::npos || close == std::string::npos || open > close) return {};
    Json::Value ids;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::string array = text.substr(open, close + 1 - open);
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(array.data(), array.data() + array.size(), &ids, &errors) || !ids.isArray()) return {};
    std::vector<std::string> found;
    for (const Json::Value& id : ids)
        if (id.isString() || id.isNumeric()) found.push_back(id.asString());
    return found;
}

}  // namespace qlk::orders

using qlk::orders::Criterion;
using qlk::orders::kPlainHead;
using qlk::orders::kSubQueryHead;

namespace {

void ShowBusy(bool on) {
    if (!Form14) return;
    if (on) {
        Form14->SetCaption("正在查询...");
        Form14->Show();
    } else {
        Form14->Hide();
    }
}

std::string BoxTime(TDateTimePicker* date, TComboBox* hour, TComboBox* minute, const char* seconds) {
    return FormatDateTime("yyyy-MM-dd", date->Date()) + " " + hour->Text() + ":" + minute->Text() + seconds;
}

}  // namespace

void TForm1::SpeedButton22Click(TObject*) {
    Download.FilterChanged = 0;
    // Taken before the trim, which would place a typed name in the list.
    const int valuePosition = ComboBox7->ItemIndex();
    ComboBox7->SetText(Trim(ComboBox7->Text()));
    const std::string field = ComboBox6->Text();
    const std::string value = ComboBox7->Text();
    const bool criterion = QuickSearchText.empty() && value != "全部";
    ShowBusy(true);

    // The criterion is known (and valid) before anything of the list changes.
    std::optional<Criterion> chosen;
    if (criterion) {
        const bool taobaoShop =
            ADOQuerya->Active() && !ADOQuerya->IsEmpty() && ADOQuerya->FieldByName("type")->AsString() == "TB";
        chosen = qlk::orders::CriterionFor(field, value, taobaoShop, valuePosition);
        if (!chosen && qlk::orders::IsNumberField(field)) {
            ShowBusy(false);
            ShowMessage("此项必须输入有效的数字！");
            return;
        }
    }
    if (MemTableEh1->Active() && MemTableEh1->State() != dsBrowse) MemTableEh1->Post();

    const bool waiting = ComboBox5->ItemIndex() <= 0;
    if (TColumnEh* time = DBGridEh1->Columns()->Items(3)) {
        time->SetFieldName(waiting ? "paytime" : "creatime");
        time->Title()->SetCaption(waiting ? "时间" : "创建时间");
    }
    List.StatusFilter = ListStatusClause() + ListShopClause();
    List.TimeFilter = ListTimeFilter(waiting ? "pay_time" : "creatime");

    SqlFragment statement;
    if (chosen) {
        switch (chosen->form) {
        case Criterion::Form::Lines:
            List.BaseSql = kSubQueryHead + List.TimeFilter + List.StatusFilter;
            List.SearchFilter = " and " + chosen->condition;
            List.OrderSql = List.BaseSql + List.SearchFilter + List.TabFilter + ")";
            break;
        case Criterion::Form::Matching:
            List.BaseSql = kPlainHead + List.TimeFilter + List.StatusFilter;
            List.SearchFilter = " and " + chosen->condition;
            List.OrderSql = List.BaseSql + List.SearchFilter + List.TabFilter;
            break;
        case Criterion::Form::Masked: {
            std::string reply;
            try {
                reply = TaobaoProxyRequest(
                    "dquery.jsp",
                    qlk::orders::MaskedLookupArgument(BoxTime(DateTimePicker1, ComboBox1, ComboBox2, ":00"),
                                                      BoxTime(DateTimePicker2, ComboBox3, ComboBox4, ":59"),
                                                      chosen->maskedKey, value),
                    ADOQuerya);
            } catch (const std::exception& e) {
                qlk::os::LogSwallowed("masked order look-up", e);
                ShowBusy(false);
                ShowMessage("数据获取失败！请检查网络是否已连接？");
                return;
            }
            const std::vector<std::string> ids = qlk::orders::MaskedLookupIds(reply);
            if (ids.empty()) {
                ShowBusy(false);
                ShowMessage("无查询结果，脱敏字段不支持模糊查询，请输入完整内容！");
                return;
            }
            // The time range went to the server; here the orders are taken by their ids.
            List.BaseSql = "select * from shou WHERE tid in (" +
                           SqlFragment::ValueList(std::vector<Variant>(ids.begin(), ids.end())) + ")" +
                           List.StatusFilter;
            List.SearchFilter = {};
            List.OrderSql = List.BaseSql + List.TabFilter;
            break;
        }
        }
        statement = List.OrderSql + List.OrderBy;
    } else {
        if (!QuickSearchText.empty()) {
            ADOConnection2->Execute("update shou set gid=0 where gid<2 and " + List.TimeFilter + List.StatusFilter);
            ComboBox7->SetText("全部");
            statement = kSubQueryHead + List.TimeFilter + List.StatusFilter + " and " +
                        qlk::orders::QuickSearchCondition(QuickSearchText) + ")" + List.OrderBy;
            TabControl2->SetTabIndex(0);
            TabControl5->SetTabIndex(-1);
            List.TabFilter = {};
        }
        ResetListToPlainHead();
        if (QuickSearchText.empty()) statement = List.OrderSql + List.OrderBy;
        QuickSearchText.clear();
    }
    OpenOrderList(statement);
    ShowBusy(false);
}

void TForm1::ComboBox7KeyDown(TObject*, WORD& key, TShiftState) {
    if (key == VK_RETURN) SpeedButton22->Click();
}

void TForm1::SpeedButton67Click(TObject*) {
    QuickSearchText = Edit22->Text();
    SpeedButton22->Click();
}

void TForm1::Edit22KeyDown(TObject*, WORD& key, TShiftState) {
    if (key == VK_RETURN) SpeedButton67->Click();
}
