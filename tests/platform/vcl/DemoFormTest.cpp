// A form built the way the system's forms are: every control class, placed at 96-dpi
// positions through s(n), found again by name.
#include <QRadioButton>

#include "FormFixture.h"

namespace {

class TDemoForm : public TForm {
public:
    // The form owns each component made here, whatever its parent, so deleting the form frees
    // them. Panel1, GroupBox1, ScrollBox1 and TabSheet1 must exist before the controls that name
    // them as parent, so the order of these calls matters.
    explicit TDemoForm(TComponent* owner) : TForm(owner) {
        SetName("DemoForm");
        SetCaption("演示");
        SetBounds(0, 0, s(640), s(480));
        Panel1 = Place<TPanel>("Panel1", this, 0, 0, 640, 40);
        Panel1->SetAlign(alTop);
        Label1 = Place<TLabel>("Label1", Panel1, 8, 12, 60, 17);
        // With auto-size on, the caption could change the label's size, and the test would no
        // longer find the 60 by 17 it was placed with.
        Label1->SetAutoSize(false);
        Label1->SetCaption("收件人：");
        Edit1 = Place<TEdit>("Edit1", Panel1, 70, 8, 120, 21);
        ComboBox1 = Place<TComboBox>("ComboBox1", Panel1, 200, 8, 100, 21);
        CheckBox1 = Place<TCheckBox>("CheckBox1", Panel1, 310, 10, 90, 17);
        RadioButton1 = Place<TRadioButton>("RadioButton1", Panel1, 410, 10, 90, 17);
        SpeedButton1 = Place<TSpeedButton>("SpeedButton1", Panel1, 510, 8, 60, 25);
        Button1 = Place<TButton>("Button1", Panel1, 575, 8, 60, 25);
        GroupBox1 = Place<TGroupBox>("GroupBox1", this, 8, 48, 200, 120);
        Memo1 = Place<TMemo>("Memo1", GroupBox1, 8, 20, 180, 90);
        RadioGroup1 = Place<TRadioGroup>("RadioGroup1", this, 216, 48, 200, 120);
        // Items fill one column from top to bottom before the next starts: with four items in two
        // columns, items 2 and 3 share the second column, and the test compares their left edges.
        RadioGroup1->Items()->SetText("顺丰\r\n圆通\r\n中通\r\n韵达");
        RadioGroup1->SetColumns(2);
        BitBtn1 = Place<TBitBtn>("BitBtn1", this, 424, 48, 80, 25);
        Image1 = Place<TImage>("Image1", this, 424, 80, 64, 64);
        ScrollBox1 = Place<TScrollBox>("ScrollBox1", this, 8, 176, 200, 100);
        ListBox1 = Place<TListBox>("ListBox1", ScrollBox1, 0, 0, 150, 300);
        PageControl1 = Place<TPageControl>("PageControl1", this, 216, 176, 300, 150);
        // The sheet gets no rectangle of its own, so it does not go through Place and stays out of
        // designed.
        TabSheet1 = new TTabSheet(this);
        TabSheet1->SetName("TabSheet1");
        TabSheet1->SetPageControl(PageControl1);
        TabSheet1->SetCaption("订单");
        DateTimePicker1 = Place<TDateTimePicker>("DateTimePicker1", TabSheet1, 8, 8, 120, 21);
        UpDown1 = Place<TUpDown>("UpDown1", TabSheet1, 130, 8, 17, 21);
        TabControl1 = Place<TTabControl>("TabControl1", this, 8, 330, 300, 100);
        TabControl1->Tabs()->SetText("全部\r\n未打印");
        Bevel1 = Place<TBevel>("Bevel1", this, 320, 330, 100, 2);
        Timer1 = new TTimer(this);
        Timer1->SetEnabled(false);
        PopupMenu1 = new TPopupMenu(this);
        auto* item = new TMenuItem(this);
        item->SetCaption("复制");
        PopupMenu1->Items()->Add(item);
        Edit1->SetPopupMenu(PopupMenu1);
        ImageList1 = new TImageList(this);
    }

    // The 96-dpi rectangle each placed control was given.
    std::vector<std::pair<TControl*, TRect>> designed;

    TPanel* Panel1;
    TLabel* Label1;
    TEdit* Edit1;
    TComboBox* ComboBox1;
    TCheckBox* CheckBox1;
    TRadioButton* RadioButton1;
    TSpeedButton* SpeedButton1;
    TButton* Button1;
    TGroupBox* GroupBox1;
    TMemo* Memo1;
    TRadioGroup* RadioGroup1;
    TBitBtn* BitBtn1;
    TImage* Image1;
    TScrollBox* ScrollBox1;
    TListBox* ListBox1;
    TPageControl* PageControl1;
    TTabSheet* TabSheet1;
    TDateTimePicker* DateTimePicker1;
    TUpDown* UpDown1;
    TTabControl* TabControl1;
    TBevel* Bevel1;
    TTimer* Timer1;
    TPopupMenu* PopupMenu1;
    TImageList* ImageList1;

private:
    // The control gets the scaled rectangle, while designed keeps the unscaled one, so the test
    // can work out the expected place without calling s. Label1's (8, 12, 60, 17) is kept as
    // Rect(8, 12, 68, 29), which gives back width 60 and height 17.
    template <typename T>
    T* Place(const char* name, TWinControl* parent, int l, int t, int w, int h) {
        auto* c = new T(this);
        c->SetName(name);
        c->SetParent(parent);
        c->SetBounds(s(l), s(t), s(w), s(h));
        designed.push_back({c, Rect(l, t, l + w, t + h)});
        return c;
    }
};

class DemoForm : public ::testing::TestWithParam<int> {
protected:
    // The density must be set before the test body builds the form, because the constructor
    // already scales each rectangle through s.
    void SetUp() override { Screen->SetPixelsPerInch(GetParam()); }
    // Screen outlives the test, so the density of this case must not stay behind for the next one.
    void TearDown() override { Screen->SetPixelsPerInch(0); }
};

TEST_P(DemoForm, EveryControlSitsAtItsScaledPlaceAndIsFoundByName) {
    const int ppi = GetParam();
    // Multiplies first and then drops the fraction: 25 at 144 ppi is 3600 / 96 = 37, and 17 at 120
    // ppi is 21. A form that rounds up would fail here.
    auto scaled = [ppi](int n) { return n * ppi / 96; };
    TDemoForm form(nullptr);
    EXPECT_EQ(form.Width(), scaled(640));
    form.Show();  // on a screen smaller than the scaled design the window then fits the screen
    for (const auto& [control, rect] : form.designed) {
        SCOPED_TRACE(control->Name());
        // findChild searches all levels below the form's widget by object name, so the name given
        // to a control must also reach its widget, even for one nested in a panel or tab sheet.
        EXPECT_EQ(form.Widget()->findChild<QWidget*>(QString::fromStdString(control->Name())), control->Widget());
        // An aligned control takes its place from its parent instead of the design. The
        // constructor aligns Panel1, whose width is checked after the loop.
        if (control->Align() != alNone) continue;
        EXPECT_EQ(control->Left(), scaled(rect.Left));
        EXPECT_EQ(control->Top(), scaled(rect.Top));
        EXPECT_EQ(control->Width(), scaled(rect.Width()));
        EXPECT_EQ(control->Height(), scaled(rect.Height()));
        EXPECT_EQ(control->Widget()->geometry(),
                  QRect(control->Left(), control->Top(), control->Width(), control->Height()));
    }
    EXPECT_EQ(form.Panel1->Width(), form.ClientWidth()) << "aligned to the top";
    // True only if no widget between the picker and the form is hidden, so the page control must
    // have made its first sheet the active page by itself.
    EXPECT_TRUE(form.DateTimePicker1->Widget()->isVisibleTo(form.Widget()));
    EXPECT_EQ(form.RadioGroup1->Buttons(3)->geometry().left(), form.RadioGroup1->Buttons(2)->geometry().left())
        << "four items in two columns";
}

INSTANTIATE_TEST_SUITE_P(Densities, DemoForm, ::testing::Values(96, 144, 120));

}  // namespace
