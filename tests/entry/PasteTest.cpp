// The paste box: 粘贴 and 识别 as a user presses them, the formats' goods part, line breaks after a
// paste, the region check's messages and a missing surname list.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <filesystem>

#include "EntryFixture.h"

namespace {

using qlktest::Texts;

class Pasting : public qlktest::EntryForm {
protected:
    TForm10& Open(int pasteFormat) {
        Start();
        TForm10& form = OpenNew();
        (pasteFormat == 3   ? form.RadioButton1
         : pasteFormat == 4 ? form.RadioButton2
                            : form.RadioButton3)
            ->SetChecked(true);
        return form;
    }
    static void Copy(const std::string& text) { QApplication::clipboard()->setText(QString::fromStdString(text)); }
    // Province, city, district, street, detail, name, mobile, landline.
    static Texts Recipient(TForm10& f) {
        return {f.ComboBox1->Text(), f.ComboBox2->Text(), f.ComboBox3->Text(), f.Edit11->Text(),
                f.Edit9->Text(),     f.Edit5->Text(),     f.Edit13->Text(),    f.Edit14->Text()};
    }
    static std::string FirstLineName(TForm10& f) {
        return f.MemTableEh1->IsEmpty() ? "" : f.MemTableEh1->FieldByName("品名")->AsString();
    }
};

TEST_F(Pasting, PasteFillsTheRecipientAndTheFormatsPlaceTheGoods) {
    TForm10& form = Open(3);
    Copy("收件人：张三，电话：13812345678，地址：浙江省杭州市西湖区文三路1号");
    form.SpeedButton5->Click();
    EXPECT_EQ(Recipient(form), (Texts{"浙江省", "杭州市", "西湖区", "", "文三路1号", "张三", "13812345678", ""}));
    EXPECT_EQ(form.Modified, 1);
    EXPECT_EQ(Form1->OrdersChanged, 1);
    EXPECT_EQ(form.ComboBox5->Text(), "") << "格式1 leaves the goods alone";
    EXPECT_EQ(FirstLineName(form), "");

    const struct {
        int format;
        const char* text;
        const char* goods;
        Texts recipient;
    } cases[] = {
        {4,
         "T恤 红色 2件\n李四 13987654321 广东省深圳市南山区科技园路1号",
         "T恤 红色 2件",
         {"广东省", "深圳市", "南山区", "", "科技园路1号", "李四", "13987654321", ""}},
        {4,
         "帽子，王五13812345678上海市浦东新区世纪大道100号",
         "帽子",
         {"上海市", "上海市", "浦东新区", "", "世纪大道100号", "王五", "13812345678", ""}},
        {5,
         "赵六 13812345678 北京市朝阳区建国路1号\r\n杯子 2个",
         "杯子 2个",
         {"北京市", "北京市", "朝阳区", "", "建国路1号", "赵六", "13812345678", ""}},
        {5,
         "赵六，13812345678，北京市朝阳区建国路1号,杯子",
         "杯子",
         {"北京市", "北京市", "朝阳区", "", "建国路1号", "赵六", "13812345678", ""}},
    };
    for (const auto& c : cases) {
        (c.format == 4 ? form.RadioButton2 : form.RadioButton3)->SetChecked(true);
        Copy(c.text);
        form.SpeedButton5->Click();
        EXPECT_EQ(form.ComboBox5->Text(), c.goods) << c.text;
        EXPECT_EQ(FirstLineName(form), c.goods) << c.text;
        EXPECT_EQ(Recipient(form), c.recipient) << c.text;
    }
    EXPECT_EQ(program_.Dialogs().Messages().size(), 0u);
}

// A recipient written in traditional characters: the region as the region table spells it, the
// name and the detail as written.
TEST_F(Pasting, ATraditionalAddressFillsTheRegionInTheTablesCharacters) {
    TForm10& form = Open(3);
    const struct {
        const char* text;
        Texts recipient;
    } cases[] = {
        {"收件人：陳大文，电话：13812345678，地址：廣東省廣州市天河區天河路385號",
         {"广东省", "广州市", "天河区", "", "天河路385號", "陳大文", "13812345678", ""}},
        {"黃小明 13987654321 遼寧省大連市甘井子區泉水鎮泉水村2號",
         {"辽宁省", "大连市", "甘井子区", "泉水鎮", "泉水村2號", "黃小明", "13987654321", ""}},
        // Field labels in traditional characters are labels, not part of the name.
        {"收件人：陳大文，手機：13812345678，地址：廣東省廣州市天河區天河路385號",
         {"广东省", "广州市", "天河区", "", "天河路385號", "陳大文", "13812345678", ""}},
        {"收貨人：陳大文\n電話：13812345678\n地址：廣東省廣州市天河區天河路385號",
         {"广东省", "广州市", "天河区", "", "天河路385號", "陳大文", "13812345678", ""}},
        {"姓名：黃小明 聯繫電話：13987654321 聯絡地址：遼寧省大連市甘井子區泉水鎮泉水村2號",
         {"辽宁省", "大连市", "甘井子区", "泉水鎮", "泉水村2號", "黃小明", "13987654321", ""}},
    };
    for (const auto& c : cases) {
        Copy(c.text);
        form.SpeedButton5->Click();
        EXPECT_EQ(Recipient(form), c.recipient) << c.text;
    }
    EXPECT_EQ(program_.Dialogs().Messages().size(), 0u);
}

TEST_F(Pasting, SenderBlocksAndRegionMessages) {
    TForm10& form = Open(3);
    Copy("发件人李四13900001111浙江省杭州市西湖区文三路1号张三13812345678");
    form.SpeedButton5->Click();
    EXPECT_EQ(form.ComboBox4->Text(), "李四");
    EXPECT_EQ(form.Edit7->Text(), "13900001111");
    EXPECT_EQ(form.Edit5->Text(), "张三");

    // A district of one city of the province corrects the city and keeps the district.
    Copy("浙江省宁波市西湖区文三路1号王五13812345678");
    program_.Dialogs().AnswerMessage();
    form.SpeedButton5->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Texts{"城市录入有误，将自动纠错，请核实！"});
    EXPECT_EQ(Recipient(form), (Texts{"浙江省", "杭州市", "西湖区", "", "文三路1号", "王五", "13812345678", ""}));

    // Typed over and recognised again with 识别: a city the table does not know.
    form.Memo1->SetText("浙江省某某市文三路1号 王五 13812345678");
    program_.Dialogs().AnswerMessage();
    form.SpeedButton4->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts().back(), "地址录入有误，请核实是否有错别字！");
    EXPECT_EQ(form.Edit9->Text(), "");
}

TEST_F(Pasting, LineBreaksAfterAPasteAndAnEmptyBox) {
    TForm10& form = Open(3);
    // 识别 on an empty box pastes; an empty clipboard leaves it at that.
    QApplication::clipboard()->clear();
    const int modified = form.Modified;
    form.SpeedButton4->Click();
    EXPECT_EQ(form.Memo1->Text(), "");
    EXPECT_EQ(form.Modified, modified) << "nothing was recognised";

    // Ctrl+V: line feeds become CR LF.
    const char* pastes[][2] = {{"张三\n13812345678", "张三\r\n13812345678"}, {"张三\r\n\n李四", "张三\r\n\r\n李四"}};
    for (const auto& [pasted, shown] : pastes) {
        form.Memo1->Clear();
        Copy(pasted);
        form.Memo1->SetFocus();
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(form.Memo1->Widget(), &paste);
        EXPECT_EQ(form.Memo1->Text(), shown) << pasted;
        EXPECT_EQ(form.PastePending, 0);
    }
    // A bare carriage return pasted by 粘贴 disappears.
    Copy("浙江省杭州市西湖区文三路1号\r张三\r13812345678");
    form.SpeedButton5->Click();
    EXPECT_EQ(form.Memo1->Text(), "浙江省杭州市西湖区文三路1号张三13812345678");
}

TEST_F(Pasting, AMissingSurnameListIsSaidOncePerCommand) {
    std::filesystem::remove(folder_.File("nav.dc"));
    TForm10& form = Open(3);
    form.Edit5->SetText("原来的");
    Copy("广东广州市天河区体育西路1号张三13812345678");
    program_.Dialogs().AnswerMessage();
    form.SpeedButton5->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Texts{"文件缺失，请重新安装程序！"});
    EXPECT_EQ(form.Edit5->Text(), "原来的");
    EXPECT_EQ(form.ComboBox3->Text(), "天河区");
}

}  // namespace
