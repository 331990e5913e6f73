// Saving the manual order form: 增单 writes the form as order rows, 确定 writes an edited order
// back and hands it to the merge, 分单 cuts the ticked goods lines off into an order of their own.
#include <map>
#include <vector>

#include "contents/ContentsSettings.h"
#include "core/Failures.h"
#include "core/Unit1.h"
#include "core/Unit3.h"
#include "entry/Unit10.h"
#include "orders/OrderTable.h"
#include "platform/data/QuoteName.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"
#include "shops/Unit2.h"

using qlk::entry::FlagScope;

namespace {

std::string WithoutChar(std::string text, char gone) {
    std::erase(text, gone);
    return text;
}

double NumberOr(const std::string& text, double fallback) {
    double value = 0;
    return TryStrToFloat(Trim(text), value) ? value : fallback;
}

// A goods line as the line table holds it.
struct GoodsLine {
    std::string name, spec, code, price, quantity;
    std::string id;  // the shou row's id; empty for a line added in the form
    int gid = 0;
};

std::vector<GoodsLine> GoodsLines(TDataSet& lines) {
    std::vector<GoodsLine> found;
    if (!lines.Active()) return found;
    auto column = [&lines](const char* name) { return lines.FieldByName(name)->Index(); };
    const int name = column("品名"), spec = column("规格"), code = column("编码"), price = column("单价"),
              quantity = column("数量"), id = column("id"), gid = column("gid");
    for (int row = 0; row < lines.RecordCount(); ++row) {
        auto text = [&](int c) { return lines.RowValue(row, c).ToString(); };
        int tick = 0;
        TryStrToInt(text(gid), tick);
        found.push_back({text(name), text(spec), text(code), text(price), text(quantity), text(id), tick});
    }
    return found;
}

// The form's order values, read once per save.
struct FormOrder {
    std::string orderNo, time, buyer, recipient, mobile, phone, province, city, district, town, street, memo;
    std::string sender, senderPhone, total, freight, insured;
    bool cashOnDelivery = false, freightCollect = false;
    bool writeTimes = true;      // the order's own times may change
    bool writeRecipient = true;  // the recipient columns of existing rows are rewritten
};

FormOrder ReadForm(const TForm10& form) {
    FormOrder o;
    o.orderNo = form.Edit1->Text();
    o.time = Trim(form.Edit2->Text());
    o.buyer = form.Edit10->Text();
    o.recipient = form.Edit5->Text();
    o.mobile = Trim(form.Edit13->Text());
    o.phone = Trim(form.Edit14->Text());
    o.province = form.ComboBox1->Text();
    o.city = form.ComboBox2->Text();
    o.district = form.ComboBox3->Text();
    o.town = form.Edit11->Text();
    o.street = form.Edit9->Text();
    o.memo = form.Edit19->Text();
    o.sender = Trim(form.ComboBox4->Text());
    o.senderPhone = Trim(form.Edit7->Text());
    o.total = Trim(form.Edit4->Text());
    o.freight = form.Edit16->Text();
    o.insured = form.Edit8->Text();
    o.cashOnDelivery = form.CheckBox1->Checked();
    o.freightCollect = form.CheckBox4->Checked();
    return o;
}

// One order written from the form: its tid and its lines, the head line first.
struct OrderPart {
    std::string tid;
    std::vector<GoodsLine> lines;
    bool splitOff = false;  // a part cut off by 分单 carries no amounts; its 付款方式 names it
};

using ColumnValues = std::vector<std::pair<std::string, Variant>>;

ColumnValues RowValues(const FormOrder& o, const OrderPart& part, size_t index,
                       const qlk::contents::ComposedLine& composed, int totalQuantity, bool appended) {
    const GoodsLine& line = part.lines[index];
    const bool head = index == 0;
    const bool amounts = head && !part.splitOff;
    ColumnValues v;
    auto set = [&v](const char* column, Variant value) { v.emplace_back(column, std::move(value)); };
    if (appended) {
        set("订单号", o.orderNo);
        set("statu", "等待发货");
        set("channel", "OTHERS");
        set("outb", 0);
        set("refound", 0);
        set("旗帜", 0);
    }
    set("tid", part.tid);
    set("gid", head ? 0 : 3);
    set("ordercount", static_cast<int>(part.lines.size()));
    set("orderno", static_cast<int>(index) + 1);
    set("buyer_nick", o.buyer);
    set("省", o.province);
    set("城市", o.city);
    set("区", o.district);
    if (appended || o.writeTimes) {
        set("creatime", o.time);
        set("pay_time", o.time);
        set("paytime", o.time);
    }
    set("昵称", head ? o.buyer : "");
    set("保价金额", head ? NumberOr(o.insured, 0) : 0.0);
    set("卖家备注", head ? o.memo : "");
    set("town", o.town);
    if (appended || o.writeRecipient) {
        // The stored recipient is the plain one now: the masked key no longer stands for it.
        set("oaid", "");
        set("姓名", head ? o.recipient : "");
        if (head) set("name", o.recipient);
        set("电话", head ? Trim(o.phone + " " + o.mobile) : "");
        set("手机", WithoutChar(o.mobile, '\''));
        set("固话", WithoutChar(o.phone, '\''));
        const std::string detail = StringReplace(o.town + o.street, "\"", "〞");
        set("详细地址", detail);
        set("地址", head ? o.province + (o.city == o.province ? "" : o.city) + o.district + o.town + o.street : "");
    }
    set("品名", composed.name);
    set("规格", composed.spec);
    set("properties", line.spec);
    set("商家编码", line.code);
    int quantity = 1;
    if (!TryStrToInt(Trim(line.quantity), quantity)) quantity = 1;
    set("数量", quantity);
    set("总数量", head ? totalQuantity : 0);
    set("内件信息", composed.contents);
    if (!Trim(line.price).empty()) set("单价", NumberOr(line.price, 0));
    double total = 0;
    const bool totalGiven = !o.total.empty() && TryStrToFloat(o.total, total);
    if (!o.total.empty() && (!amounts || totalGiven)) set("付款总额", amounts ? total : 0.0);
    set("运费", amounts ? NumberOr(o.freight, 0) : 0.0);
    if (o.cashOnDelivery) {
        if (!amounts) {
            set("代收金额", 0.0);
            set("type", "fixed");
            set("cod", 0);
        } else if (totalGiven) {
            set("代收金额", total);
            set("type", "cod");
            set("cod", 1);
        }
    } else {
        set("代收金额", 0.0);
        set("type", head && o.freightCollect ? "d2" : "fixed");
        set("cod", 0);
    }
    set("sendname", o.sender);
    set("sendphone", o.senderPhone);
    if (head && part.splitOff) set("付款方式", part.tid);
    return v;
}

// The package contents of a part's rows, as the merge builds them for a whole order.
std::vector<qlk::contents::ComposedLine> ComposePart(const OrderPart& part) {
    using namespace qlk::contents;
    std::vector<ContentsLine> rows;
    for (size_t i = 0; i < part.lines.size(); ++i) {
        const GoodsLine& line = part.lines[i];
        ContentsLine row;
        row.tid = part.tid;
        row.name = line.name;
        row.spec = line.spec;
        row.properties = line.spec;
        row.code = line.code;
        row.quantity = line.quantity;
        row.orderno = static_cast<int>(i) + 1;
        row.ordercount = static_cast<int>(part.lines.size());
        row.gid = i == 0 ? 0 : 3;
        row.contents = "-";
        rows.push_back(std::move(row));
    }
    return ComposeRows(rows, ContentsOptionsOf(*Form1), kMergePolicy, CatalogueOf(*Form1->ADOQuery4));
}

// Updates the row of a line's id, or appends one when the line has none (or it is gone). Returns
// the row's id.
std::int64_t WriteRow(TADOConnection& db, const std::string& id, const ColumnValues& values, const FormOrder& o,
                      const OrderPart& part, size_t index, const qlk::contents::ComposedLine& composed, int total) {
    std::int64_t rowId = 0;
    if (!id.empty() && TryStrToInt64(id, rowId)) {
        std::string assignments;
        std::vector<Variant> params;
        for (const auto& [column, value] : values) {
            assignments += (assignments.empty() ? "" : ",") + qlkdata::QuoteName(column) + "=?";
            params.push_back(value);
        }
        params.emplace_back(rowId);
        if (db.Execute("update shou set " + assignments + " where id=?", params) > 0) return rowId;
    }
    const ColumnValues appended = RowValues(o, part, index, composed, total, true);
    std::string names, marks;
    std::vector<Variant> params;
    for (const auto& [column, value] : appended) {
        names += (names.empty() ? "" : ",") + qlkdata::QuoteName(column);
        marks += marks.empty() ? "?" : ",?";
        params.push_back(value);
    }
    db.Execute("insert into shou (" + names + ") values (" + marks + ")", params);
    TADOQuery last;
    last.SetConnection(&db);
    last.SQL()->SetText("select last_insert_rowid()");
    last.Open();
    return last.Fields()->Fields(0)->AsLargeInt();
}

// Writes the parts in one transaction.
// Returns the row id of every line, part by part.
std::vector<std::vector<std::int64_t>> WriteParts(const FormOrder& o, const std::vector<OrderPart>& parts) {
    TADOConnection& db = *Form1->ADOConnection2;
    std::vector<std::vector<std::int64_t>> ids;
    TADOTransaction transaction(&db);
    for (const OrderPart& part : parts) {
        const std::vector<qlk::contents::ComposedLine> composed = ComposePart(part);
        int total = 0;
        for (const GoodsLine& line : part.lines) {
            int quantity = 1;
            total += TryStrToInt(Trim(line.quantity), quantity) ? quantity : 1;
        }
        ids.emplace_back();
        for (size_t i = 0; i < part.lines.size(); ++i) {
            const ColumnValues values = RowValues(o, part, i, composed[i], total, false);
            ids.back().push_back(WriteRow(db, part.lines[i].id, values, o, part, i, composed[i], total));
            // A cut-off line that was part of a merged order pays at its own time again.
            if (part.splitOff && !part.lines[i].id.empty())
                db.Execute("update shou set pay_time=paytime where id=? and paytime is not null",
                           {Variant(ids.back().back())});
        }
    }
    transaction.Commit();
    return ids;
}

// The mobile field holds something other than one or more mobile numbers.
bool MobileDoubtful(const std::string& mobile) {
    if (Trim(mobile).empty()) return false;
    const bool separated = mobile.find('/') != std::string::npos || mobile.find(' ') != std::string::npos;
    return mobile.front() != '1' || (WithoutChar(mobile, ' ').size() != 11 && !separated);
}

bool Refuse(const std::string& text, TWinControl* focus) {
    ShowMessage(text);
    if (focus && focus->CanFocus()) focus->SetFocus();
    return false;
}

// The checks every writer of the form makes first.
bool RecipientComplete(TForm10& form) {
    if (form.Edit5->Text().empty()) return Refuse("收件人必须输入！", form.Edit5);
    if (form.ComboBox1->Text().empty()) return Refuse("省份必须输入！", form.ComboBox1);
    form.Edit13->SetText(Trim(form.Edit13->Text()));
    if (form.Edit13->Text().empty() && Trim(form.Edit14->Text()).empty())
        return Refuse("手机和固话必须至少输入一个！", form.Edit13);
    return true;
}

bool AskAgainForMobile(TForm10& form) {
    if (!MobileDoubtful(form.Edit13->Text())) return false;
    if (Application->MessageBox("手机号录入有误，是否重新录入？", "提示", MB_YESNO) != IDYES) return false;
    form.Edit13->SetFocus();
    return true;
}

// The head row of the opened order as it stands in the file.
std::map<std::string, std::string> HeadRow(int id, const std::vector<std::string>& columns) {
    std::map<std::string, std::string> row;
    TADOQuery query;
    query.SetConnection(Form1->ADOConnection2);
    query.SetSQL(SqlFragment("select * from shou where id=?", {Variant(id)}));
    query.Open();
    if (query.IsEmpty()) return row;
    for (const std::string& column : columns) row[column] = query.FieldByName(column)->AsString();
    return row;
}

// An archived order edited again leaves the archive and waits to be copied once more.
void ReturnFromArchive(const std::string& tid) {
    TForm1& main = *Form1;
    TADOConnection& orders = *main.ADOConnection2;
    orders.Attach(main.ADOConnection1->DatabaseFile(), "archive");
    try {
        TADOTransaction transaction(&orders);
        orders.Execute("delete from archive.shou where tid=?", {Variant(tid)});
        orders.Execute("update shou set outb=1 where tid=?", {Variant(tid)});
        transaction.Commit();
    } catch (...) {
        orders.Detach("archive");
        throw;
    }
    orders.Detach("archive");
    main.ArchivePending = 1;
}

}  // namespace

void TForm10::SpeedButton6Click(TObject*) {
    TForm1& main = *Form1;
    std::string time = StringReplace(StringReplace(Trim(Edit2->Text()), "/", "-"), ".", "-");
    TDateTime parsed;
    if (!TryStrToDateTime(time, parsed)) {
        Refuse("日期时间格式错误！", Edit2);
        return;
    }
    Edit2->SetText(DateTimeToText(parsed));
    if (!RecipientComplete(*this) || AskAgainForMobile(*this)) return;

    const bool confirming = ConfirmSaving == 1 && main.EditOrderId != 0;
    if (!confirming) {
        if (main.EditOrderId != 0) {
            // An opened order saved with 增单 becomes a new order of its own.
            const auto fresh = qlk::entry::NewManualOrderNumber(main);
            Edit1->SetText(fresh.number);
            Edit2->SetText(fresh.time);
            EditTid = fresh.number;
        }
        if (main.DBLookupComboboxEh1->Text() != "admin") {
            // The list turns to the local shop's waiting orders, where the new order shows.
            main.DBLookupComboboxEh1->SetKeyValue(Variant("admin"));
            main.DBLookupComboBox1->SetKeyValue(Variant("admin"));
            main.ComboBox5->SetItemIndex(0);
            main.StatusFilter = SqlFragment(" and statu='等待发货'") + " and 店铺 is null";
            main.SpeedButton22Click(main.SpeedButton22);
        }
    }
    std::vector<GoodsLine> lines = GoodsLines(*MemTableEh1);
    if (lines.empty()) lines.push_back({});
    if (lines.size() == 1) {
        // A single line is what the goods fields show.
        lines[0].name = Trim(ComboBox5->Text());
        lines[0].spec = Trim(Edit15->Text());
        lines[0].code = Trim(Edit6->Text());
        lines[0].price = Trim(Edit17->Text());
        lines[0].quantity = Trim(Edit3->Text());
    }
    if (Trim(lines[0].name).empty()) {
        Refuse("品名必须输入！", ComboBox5);
        return;
    }
    SavedSinceShow = 1;
    if (Edit9->Text().empty() && Edit11->Text().empty()) Edit9->SetText("　");

    FormOrder order = ReadForm(*this);
    if (confirming) {
        order.writeTimes = Edit2->Enabled();
        order.writeRecipient = main.OrdersChanged == 1;
    } else {
        for (GoodsLine& line : lines) line.id.clear();
    }
    try {
        WriteParts(order, {OrderPart{EditTid, lines}});
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("saving the manual order", e);
        ShowMessage("订单保存失败：" + qlk::core::InOwnWords(e));
        return;
    }
    if (main.EntryRecognize == 1) Memo1->Clear();
    if (!confirming) {
        const auto next = qlk::entry::NewManualOrderNumber(main, main.EditOrderId != 0 ? 1 : 0);
        Edit1->SetText(next.number);
        Edit2->SetText(next.time);
        EditTid = next.number;
    }
    for (TEdit* edit : {Edit10, Edit5, Edit13, Edit11, Edit14, Edit9, Edit19}) edit->SetText("");
    for (TComboBox* box : {ComboBox1, ComboBox2, ComboBox3}) box->SetText("");
    if (main.EntryItemSpec == 1) {
        ComboBox5->SetText("");
        for (TEdit* edit : {Edit15, Edit17, Edit6, Edit4}) edit->SetText("");
        Edit3->SetText("1");
        Edit8->SetText("0");
        Edit16->SetText("0");
    }
    if (confirming) return;
    qlk::orders::ReloadOrderList(main);
    if (main.EditOrderId == 0 && (main.TabControl2->TabIndex() == 2 || main.TabControl2->TabIndex() > 3)) {
        main.TabControl2->SetTabIndex(1);
        main.TabControl2Change(main.TabControl2);
    }
    if (main.TabControl5->TabIndex() > 0) main.TabControl5->SetTabIndex(-1);
}

void TForm10::SpeedButton8Click(TObject* sender) {
    TForm1& main = *Form1;
    const bool recipientGiven = !Edit5->Text().empty() || !ComboBox1->Text().empty() || !Trim(Edit13->Text()).empty() ||
                                !Trim(Edit14->Text()).empty();
    if (recipientGiven) {
        if (Trim(ComboBox5->Text()).empty()) return void(Refuse("品名必须输入！", nullptr));
        if (Trim(ComboBox1->Text()).empty()) return void(Refuse("省份必须输入！", nullptr));
        if (Trim(Edit5->Text()).empty()) return void(Refuse("收件人必须输入！", nullptr));
        if (Trim(Edit13->Text()).empty() && Trim(Edit14->Text()).empty())
            return void(Refuse("手机和固话必须至少输入一个！", nullptr));
        if (AskAgainForMobile(*this)) return;
        ConfirmSaving = 1;
        if (Modified > 0 && SplitDone == 0) SpeedButton6->Click();
    }
    ConfirmSaving = 0;
    if (main.SpeedButton1->Tag() != 1) main.SpeedButton1->Click();

    if (Modified == 1 && main.EditOrderId != 0) {
        const auto head = HeadRow(main.EditOrderId, {"快递单号", "快递", "outb"});
        if (!head.empty() && !head.at("快递单号").empty() && Form2 && Form2->ADOQuery1->Active()) {
            TDataSet& templates = *Form2->ADOQuery1;
            templates.Locate("name", Variant(head.at("快递")), main.LocateOpts);
            if (templates.FieldByName("group")->AsString() == "热敏" &&
                templates.FieldByName("numbo")->AsString() != "KT")
                main.N15Click(sender);
        }
        if (!head.empty() && head.at("outb") == "2") {
            try {
                ReturnFromArchive(EditTid);
            } catch (const std::exception& e) {
                qlk::os::LogSwallowed("returning an edited order from the archive", e);
                ShowMessage("订单已修改，但历史订单未能更新：" + qlk::core::InOwnWords(e));
                return;
            }
        }
    }
    Close();
    Form3->ShowBusy("正在处理，请稍等...");
    main.OrdersChanged = 1;
    main.jont();
    Form3->Hide();
    if (main.EditRecNo > 0 && main.MemTableEh1->Active() && main.EditRecNo <= main.MemTableEh1->RecordCount())
        main.MemTableEh1->SetRecNo(main.EditRecNo);
}

void TForm10::SpeedButton11Click(TObject*) {
    TForm1& main = *Form1;
    if (main.EditOrderId == 0)
        return void(Refuse("分单仅用于已合并订单的修改，新录入订单请使用增单分别录入！", nullptr));
    if (main.CheckBox47->Checked()) return void(Refuse("请先在基础设置中取消订单自动合并，否则会重新合并！", nullptr));
    if (!RecipientComplete(*this)) return;
    if (MobileDoubtful(Edit13->Text())) return void(Refuse("手机号录入有误！", Edit13));

    std::vector<GoodsLine> lines = GoodsLines(*MemTableEh1);
    if (lines.size() < 2) {
        int quantity = 0;
        const bool several = lines.size() == 1 && TryStrToInt(Trim(lines[0].quantity), quantity) && quantity > 1;
        return void(Refuse(several ? "一个商品按数量拆分请在订单处理中点右键使用一单多包！"
                                   : "数量小于2，无法拆分，请在订单处理中点右键使用一单多包！",
                           nullptr));
    }
    size_t firstTicked = lines.size();
    for (size_t i = 0; i < lines.size() && firstTicked == lines.size(); ++i)
        if (lines[i].gid == 1) firstTicked = i;
    if (firstTicked == lines.size()) return void(Refuse("请勾选需要拆分的订单！", nullptr));
    if (firstTicked == 0) return void(Refuse("主订单无法被拆分,请选择下面子订单!", nullptr));
    Modified = 1;
    if (ComboBox5->Text().empty()) ComboBox5->SetText(lines[0].name);
    if (Trim(ComboBox5->Text()).empty()) return void(Refuse("品名必须输入！", ComboBox5));
    if (Edit9->Text().empty() && Edit11->Text().empty()) Edit9->SetText("　");
    SplitDone = 1;

    OrderPart staying{EditTid, {}, false};
    OrderPart cutOff{qlk::entry::NewManualOrderNumber(main).number, {}, true};
    for (const GoodsLine& line : lines) (line.gid == 1 ? cutOff : staying).lines.push_back(line);
    FormOrder order = ReadForm(*this);
    order.writeTimes = Edit2->Enabled();
    std::vector<std::vector<std::int64_t>> ids;
    try {
        ids = WriteParts(order, {staying, cutOff});
    } catch (const std::exception& e) {
        SplitDone = 0;
        qlk::os::LogSwallowed("splitting an order", e);
        ShowMessage("分单失败，订单没有改动：" + qlk::core::InOwnWords(e));
        return;
    }
    // The form keeps the staying part; its lines now know their rows.
    {
        FlagScope writing(GoodsWriting);
        // Deleting the last line moves back onto the line before it, so the cut-off lines go first
        // and the staying lines are then numbered in one pass.
        MemTableEh1->First();
        while (!MemTableEh1->Eof()) {
            if (MemTableEh1->FieldByName("gid")->AsInteger() == 1)
                MemTableEh1->Delete();
            else
                MemTableEh1->Next();
        }
        size_t staysAt = 0;
        for (MemTableEh1->First(); !MemTableEh1->Eof() && staysAt < ids[0].size(); MemTableEh1->Next()) {
            MemTableEh1->Edit();
            MemTableEh1->FieldByName("id")->SetAsString(std::to_string(ids[0][staysAt++]));
            MemTableEh1->Post();
        }
        if (const auto lines = static_cast<size_t>(MemTableEh1->RecordCount()); lines != ids[0].size())
            qlk::os::Log("order entry: " + std::to_string(lines) + " staying lines but " +
                         std::to_string(ids[0].size()) + " saved rows; the lines past the shorter keep their old ids");
        MemTableEh1->First();
    }
    LoadCurrentLine();

    qlk::orders::ReloadOrderList(main);
    if (main.EditRecNo > 0 && main.EditRecNo <= main.MemTableEh1->RecordCount())
        main.MemTableEh1->SetRecNo(main.EditRecNo);
    if (main.TabControl5->TabIndex() > 0) main.TabControl5->SetTabIndex(-1);
}
