// The order-detail window's contents: the order's fields, its flag, its goods with their
// pictures and the order's totals, and the buyer's messenger state.
#include <filesystem>
#include <set>

#include "contents/Unit7.h"
#include "core/MakerServer.h"
#include "core/Unit1.h"
#include "core/domain/Refund.h"
#include "platform/net/Deploy.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"

namespace {

// Lines the goods area lists; an order of more lines shows its first ones and counts them all.
constexpr int kShownLines = 300;

std::string Money(double value) { return FormatFloat("0.00", value); }

// The picture's file name in the "pic" folder: the address's last path element.
std::string PictureFileName(const std::string& url) {
    const size_t slash = url.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    return name == "." || name == ".." ? std::string() : name;
}

// Names whose fetch failed in this run: a host that is down is not waited for at every fill.
std::set<std::string>& FailedPictures() {
    static std::set<std::string> failed;
    return failed;
}

// The local copy of a line's picture, fetched once; empty when there is none.
std::string LocalPicture(TIdHTTP& client, const std::string& programFolder, const std::string& url) {
    const std::string name = PictureFileName(url);
    if (name.empty()) return {};
    const std::filesystem::path file = std::filesystem::path(programFolder) / "pic" / name;
    std::error_code missing;
    if (std::filesystem::exists(file, missing)) return file.string();
    if (FailedPictures().count(name)) return {};
    std::string address = url;
    if (const size_t at = address.find("https"); at != std::string::npos) address.replace(at, 5, "http");
    try {
        std::filesystem::create_directories(file.parent_path());
        client.Disconnect();
        client.Get(address, file);
        return file.string();
    } catch (const std::exception& e) {
        FailedPictures().insert(name);
        qlk::os::LogSwallowed("goods picture of the detail window", e);
        return {};
    }
}

TLabel* AreaText(TScrollBox* area, const std::string& text, int left, int top, int width, int height,
                 TAlignment alignment = taLeftJustify) {
    auto* label = new TLabel(area);
    label->SetParent(area);
    label->SetAutoSize(false);
    label->SetWordWrap(true);
    label->SetAlignment(alignment);
    label->SetBounds(TCustomForm::s(left), TCustomForm::s(top), TCustomForm::s(width), TCustomForm::s(height));
    label->SetCaption(text);
    return label;
}

std::string IdeographicSpaces(int count) {
    std::string spaces;
    for (int i = 0; i < count; ++i) spaces += "\u3000";
    return spaces;
}

}  // namespace

void TForm1::SpeedButton17Click(TObject*) {
    if (!MemTableEh1->Active() || MemTableEh1->IsEmpty()) {
        ShowMessage("没有订单数据，无法继续！");
        return;
    }
    fm7show();
    if (Form7->CheckBox1->Checked()) fm7onlne();
    if (!Form7->Visible()) Form7->Show();
}

void TForm1::fm7show() {
    TForm7& window = *Form7;
    window.Memo1->Clear();
    window.Memo2->Clear();
    TMemTableEh& list = *MemTableEh1;
    if (!list.Active() || list.IsEmpty()) return;
    window.Held.Read();
    // The order's lines as the file holds them, head line first, whatever part the list shows.
    TADOQuery lines;
    lines.SetConnection(ADOConnection2);
    lines.SetSQL(SqlFragment("select * from shou where tid=? order by case when gid<2 then 0 else 1 end, orderno, id",
                             {list.FieldByName("tid")->Value()}));
    lines.Open();
    if (lines.IsEmpty()) return;
    auto text = [&lines](const char* column) { return lines.FieldByName(column)->AsString(); };

    window.Edit1->SetText(text("订单号"));
    window.Edit2->SetText(text("creatime"));
    window.Edit3->SetText(text("paytime"));
    window.Edit12->SetText(text("退款"));
    window.Edit4->SetText(text("昵称"));
    window.Edit10->SetText(text("买家留言"));
    window.Edit5->SetText(text("姓名"));
    window.Edit13->SetText(text("手机"));
    window.Edit14->SetText(text("固话"));
    window.Edit6->SetText(text("省"));
    window.Edit7->SetText(text("城市"));
    window.Edit8->SetText(text("区"));
    window.Edit11->SetText(text("town"));
    const std::string town = text("town"), address = text("详细地址");
    window.Edit9->SetText(!town.empty() && address.compare(0, town.size(), town) == 0 ? address.substr(town.size())
                                                                                      : address);
    window.ComboBox1->SetText(text("卖家备注"));

    window.ShowFlagLook(window.Image1->Tag(), window.Image3);
    window.Image1->SetTag(lines.FieldByName("旗帜")->AsInteger());
    window.ShowFlagLook(window.Image1->Tag(), window.Image2);

    delete window.GoodsArea;
    auto* area = new TScrollBox(&window);
    window.GoodsArea = area;
    area->SetName("GoodsArea");
    area->SetParent(&window);
    area->SetBorderStyle(bsNone);
    area->SetBounds(s(65), s(337), s(721), s(138));
    AreaText(area,
             "品名" + IdeographicSpaces(15) + " 规格" + IdeographicSpaces(14) + " 单价" + IdeographicSpaces(3) +
                 "数量" + IdeographicSpaces(3) + "金额",
             90, 3, 600, 12);
    const double paid = lines.FieldByName("付款总额")->AsFloat();
    const double freight = lines.FieldByName("运费")->AsFloat();
    const double other = lines.FieldByName("其它")->AsFloat();
    double goodsTotal = 0;
    int shown = 0;
    for (; !lines.Eof(); lines.Next()) {
        const double price = lines.FieldByName("单价")->AsFloat();
        const int quantity = lines.FieldByName("数量")->AsInteger();
        const std::string refund = text("退款");
        const bool held = qlk::core::RefundHoldsLine(refund);
        if (!held)
            goodsTotal += price * quantity;
        else
            window.Edit12->SetText(refund);
        if (shown == kShownLines) continue;
        const int top = 5 + 85 * shown;
        auto* picture = new TImage(area);
        picture->SetParent(area);
        picture->SetBounds(s(5), s(top), s(80), s(80));
        picture->SetStretch(true);
        const std::string file = LocalPicture(*IdHTTP1, AppDir, text("pic"));
        if (!file.empty()) {
            try {
                picture->Picture()->LoadFromFile(file);
            } catch (const std::exception& e) {
                qlk::os::LogSwallowed("goods picture file " + file, e);
            }
        }
        TLabel* const texts[] = {
            AreaText(area, text("品名"), 90, top + 20, 200, 70),
            AreaText(area, text("规格"), 300, top + 20, 160, 70),
            AreaText(area, Money(price), 465, top + 20, 60, 70, taRightJustify),
            AreaText(area, std::to_string(quantity), 535, top + 20, 35, 70, taRightJustify),
            AreaText(area, Money(price * quantity), 580, top + 20, 100, 70, taRightJustify),
        };
        if (held)
            for (TLabel* refunded : texts) refunded->Font()->SetColor(clRed);
        ++shown;
    }
    const int totalsTop = 5 + 85 * (shown - 1) + 90;
    AreaText(area, "应付：" + Money(goodsTotal), 100, totalsTop, 120, 30);
    AreaText(area, "优惠：" + Money(goodsTotal - paid + freight + other), 220, totalsTop, 100, 30);
    AreaText(area, "运费：" + Money(freight), 320, totalsTop, 80, 30);
    AreaText(area, "其它：" + Money(other), 480, totalsTop, 70, 30);
    AreaText(area, "实收：" + Money(paid), 550, totalsTop, 130, 30, taRightJustify);
    area->Show();
}

void TForm1::fm7onlne() {
    TForm7& window = *Form7;
    try {
        const std::string reply = qlk::core::MakerServerPost(
            *IdHTTP1, "http://" + Deploy().GatewayHost("messenger") + "/muliuserstatus.aw",
            "beginnum=0&site=cntaobao&uids=" + qlk::core::ArgumentValue(window.Edit4->Text()));
        TImage* look = reply.find('1') != std::string::npos ? window.Image11 : window.Image12;
        window.SpeedButton17->Glyph()->Assign(look->Picture()->Graphic());
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("buyer's messenger state", e);
    }
}
