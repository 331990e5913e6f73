// Which changes made in code fire which events: forms rely on these rules.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "FormFixture.h"

namespace {

using EventContract = FormFixture;

// A case works in two stages, so that events fired while the control is being prepared can be kept
// apart from those of the change under test.
struct ContractCase {
    const char* what;
    bool fires;
    // Creates the control, counts its event in `fired` and returns the change under test.
    std::function<std::function<void()>(EventContract&, int& fired)> arrange;
};

// FormFixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class EventContractTable : public EventContract, public ::testing::WithParamInterface<ContractCase> {};

// The handler keeps a reference to the counter, so several events of one control can share it, as
// the combo box cases do with OnChange and OnSelect.
auto CountInto(int& fired) {
    return [&fired](TObject*) { ++fired; };
}

// In each entry the starting state is set before the handler is connected; otherwise the setup
// itself could be counted. The returned change holds a plain pointer to the control, which stays
// valid because the form owns it.
const ContractCase kCases[] = {
    {"CheckBox.SetChecked fires OnClick", true,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TCheckBox>();
         c->OnClick = CountInto(n);
         return std::function<void()>([c] { c->SetChecked(true); });
     }},
    {"CheckBox.SetChecked to its state fires nothing", false,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TCheckBox>();
         c->OnClick = CountInto(n);
         // A new check box is unchecked, so this asks for the state it already has.
         return std::function<void()>([c] { c->SetChecked(false); });
     }},
    {"RadioButton.SetChecked fires OnClick", true,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TRadioButton>();
         c->OnClick = CountInto(n);
         return std::function<void()>([c] { c->SetChecked(true); });
     }},
    {"RadioGroup.SetItemIndex fires OnClick", true,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TRadioGroup>();
         c->Items()->SetText("a\r\nb");
         c->OnClick = CountInto(n);
         return std::function<void()>([c] { c->SetItemIndex(1); });
     }},
    {"RadioGroup.SetItemIndex to -1 fires nothing", false,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TRadioGroup>();
         c->Items()->SetText("a\r\nb");
         // An item must be selected first, or the later step to -1 would change nothing and the
         // case would prove nothing. It comes before the handler because selecting an item does
         // fire OnClick.
         c->SetItemIndex(0);
         c->OnClick = CountInto(n);
         return std::function<void()>([c] { c->SetItemIndex(-1); });
     }},
    {"Edit.SetText fires OnChange", true,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TEdit>();
         c->OnChange = CountInto(n);
         return std::function<void()>([c] { c->SetText("x"); });
     }},
    {"Edit.SetText to its own text fires nothing", false,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TEdit>();
         c->SetText("x");
         c->OnChange = CountInto(n);
         return std::function<void()>([c] { c->SetText("x"); });
     }},
    {"empty Edit cleared fires nothing", false,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TEdit>();
         c->OnChange = CountInto(n);
         return std::function<void()>([c] { c->Clear(); });
     }},
    {"Memo.SetText fires OnChange", true,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TMemo>();
         c->OnChange = CountInto(n);
         return std::function<void()>([c] { c->SetText("x"); });
     }},
    {"Memo.SetText to its own text fires nothing", false,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TMemo>();
         c->SetText("a\r\nb");
         c->OnChange = CountInto(n);
         return std::function<void()>([c] {
             c->SetText("a\r\nb");
             c->Lines()->SetStrings(1, "b");
         });
     }},
    {"empty Memo cleared fires nothing", false,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TMemo>();
         c->OnChange = CountInto(n);
         // The memo and its line list can each be cleared, and on an empty memo neither way may
         // report a change.
         return std::function<void()>([c] {
             c->Clear();
             c->Lines()->Clear();
         });
     }},
    {"ComboBox.SetText fires nothing", false,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TComboBox>();
         c->Items()->Add("a");
         c->OnChange = CountInto(n);
         c->OnSelect = CountInto(n);
         // "a" matches an item and "z" matches none, so both the path that selects an entry and
         // the path that only sets the text must stay silent.
         return std::function<void()>([c] {
             c->SetText("a");
             c->SetText("z");
         });
     }},
    {"ComboBox.SetItemIndex fires nothing", false,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TComboBox>();
         c->Items()->Add("a");
         c->Items()->Add("b");
         c->OnChange = CountInto(n);
         c->OnSelect = CountInto(n);
         return std::function<void()>([c] { c->SetItemIndex(1); });
     }},
    {"TabControl.SetTabIndex fires nothing", false,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TTabControl>();
         c->Tabs()->Add("a");
         c->Tabs()->Add("b");
         c->OnChange = CountInto(n);
         return std::function<void()>([c] { c->SetTabIndex(1); });
     }},
    {"PageControl.SetActivePageIndex fires no OnChange", false,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TPageControl>();
         // Two sheets are needed so that index 1 is a valid page to move to. The form owns them,
         // and they are attached before the handler is connected.
         for (int i = 0; i < 2; ++i) (new TTabSheet(t.form))->SetPageControl(c);
         c->OnChange = CountInto(n);
         return std::function<void()>([c] { c->SetActivePageIndex(1); });
     }},
    {"hidden Button.Click runs OnClick", true,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TButton>();
         c->SetVisible(false);
         // The button is disabled as well as hidden: a call to Click in code must run the handler
         // in spite of both.
         c->SetEnabled(false);
         c->OnClick = CountInto(n);
         return std::function<void()>([c] { c->Click(); });
     }},
    {"hidden SpeedButton.Click runs OnClick", true,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TSpeedButton>();
         c->SetVisible(false);
         c->OnClick = CountInto(n);
         return std::function<void()>([c] { c->Click(); });
     }},
    {"user tick of a CheckBox fires OnClick", true,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TCheckBox>();
         c->OnClick = CountInto(n);
         // Works on the Qt widget directly, as a press by the user would, and so goes past
         // SetChecked.
         return std::function<void()>([c] { static_cast<QCheckBox*>(c->Widget())->click(); });
     }},
    {"user typing in an Edit fires OnChange", true,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TEdit>();
         c->OnChange = CountInto(n);
         return std::function<void()>([c] { static_cast<QLineEdit*>(c->Widget())->insert("x"); });
     }},
    {"user choice in a ComboBox fires OnChange", true,
     [](EventContract& t, int& n) {
         auto* c = t.Make<TComboBox>();
         c->Items()->Add("a");
         c->OnChange = CountInto(n);
         // Qt emits activated for a choice made by the user and not for a change of index in code,
         // so emitting it by hand stands for the user's pick.
         return std::function<void()>([c] { emit static_cast<QComboBox*>(c->Widget())->activated(0); });
     }},
};

TEST_P(EventContractTable, FiresAsFormsExpect) {
    int fired = 0;
    // arrange connects the handler to the local counter and only prepares the change; nothing
    // under test has run until change is called.
    auto change = GetParam().arrange(*this, fired);
    change();
    // Compares whether the event came, not how often: a count of 1 and a count of 2 both satisfy a
    // case that fires.
    EXPECT_EQ(fired > 0, GetParam().fires);
}

INSTANTIATE_TEST_SUITE_P(Setters, EventContractTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // Test names may hold only letters, digits and underscores, so "Edit.SetText fires OnChange"
    // becomes "Edit_SetText_fires_OnChange". Names must also be unique: two descriptions that
    // differ only in punctuation would collide. The cast is needed because isalnum is undefined
    // for negative char values.
    for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST_F(EventContract, ComboChoiceRunsOnSelectInsteadOfOnChangeWhenThereIsOne) {
    auto* combo = Make<TComboBox>();
    combo->Items()->SetText("a\r\nb");
    std::vector<std::string> seen;
    combo->OnChange = [&](TObject*) { seen.push_back("change"); };
    combo->OnSelect = [&](TObject*) { seen.push_back("select " + combo->Text()); };
    auto* box = static_cast<QComboBox*>(combo->Widget());
    // A real choice moves the index first and emits activated afterwards. The move alone must run
    // no handler, and by the time OnSelect runs, Text must already give the new entry; the single
    // "select b" checks both.
    box->setCurrentIndex(1);
    emit box->activated(1);
    EXPECT_EQ(seen, std::vector<std::string>{"select b"});
}

// The list closes before Qt takes the choice over: OnCloseUp must still see the entry picked.
TEST_F(EventContract, CloseUpSeesTheEntryPickedFromTheList) {
    auto* combo = Make<TComboBox>();
    combo->Items()->SetText("a\r\nb\r\nc");
    combo->SetItemIndex(0);
    // ItemIndex can be -1 for no selection, so -2 shows that the handler never ran.
    int seen = -2;
    combo->OnCloseUp = [&](TObject*) { seen = combo->ItemIndex(); };
    form->Show();
    auto* box = static_cast<QComboBox*>(combo->Widget());
    combo->SetDroppedDown(true);
    // Only highlights entry 2 in the open list; the choice is made by the Return key that follows.
    // A close-up that read the old index would see 0.
    box->view()->setCurrentIndex(box->model()->index(2, 0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box->view(), &enter);
    // Lets whatever the key press left in the event queue run before the result is checked.
    QApplication::processEvents();
    EXPECT_EQ(seen, 2);
}

TEST_F(EventContract, ComboListClosedByItsDropDownHandlerNeverOpens) {
    auto* combo = Make<TComboBox>();
    combo->Items()->SetText("a\r\nb");
    std::vector<std::string> seen;
    combo->OnDropDown = [&](TObject*) {
        seen.push_back("drop");
        // Closes the list while the call that opens it is still running. The list must then stay
        // shut, yet the close-up must still follow, exactly once.
        combo->SetDroppedDown(false);
    };
    // The entry also records whether the list still counts as dropped down, so a close-up that
    // comes too early fails the comparison.
    combo->OnCloseUp = [&](TObject*) { seen.push_back(combo->DroppedDown() ? "close-up, list shown" : "close-up"); };
    combo->SetDroppedDown(true);
    QApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"drop", "close-up"}));
    EXPECT_FALSE(combo->DroppedDown());

    // The second half starts with an empty record and a new OnDropDown, while the OnCloseUp
    // handler from above stays connected.
    seen.clear();
    combo->OnDropDown = [&](TObject*) { seen.push_back("drop"); };
    combo->SetDroppedDown(true);
    EXPECT_TRUE(combo->DroppedDown()) << "a handler that leaves the list alone lets it open";
    combo->SetDroppedDown(false);
    QApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"drop", "close-up"}));
}

TEST_F(EventContract, HidingABoxWhoseListIsShutRunsNoCloseUp) {
    auto* combo = Make<TComboBox>();
    combo->Items()->SetText("a\r\nb");
    int closeUps = 0;
    combo->OnCloseUp = [&](TObject*) { ++closeUps; };
    form->Show();
    form->Hide();
    // The box is hidden along with its form and then by itself; neither may be taken for the
    // closing of a list that was never opened.
    combo->Hide();
    QApplication::processEvents();
    EXPECT_EQ(closeUps, 0);
}

TEST_F(EventContract, CheckingARadioButtonUnchecksItsSiblingsOnly) {
    auto* panel = Make<TPanel>();
    TRadioButton* radios[3];
    for (auto*& r : radios) r = Make<TRadioButton>();
    // The button moves to the panel after it was created, so the grouping must follow the current
    // parent, not the one it started with.
    radios[2]->SetParent(panel);
    radios[0]->SetChecked(true);
    radios[2]->SetChecked(true);
    radios[1]->SetChecked(true);
    EXPECT_FALSE(radios[0]->Checked());
    EXPECT_TRUE(radios[1]->Checked());
    EXPECT_TRUE(radios[2]->Checked()) << "a radio button on another parent is no sibling";
    // Qt refuses to uncheck the checked button of an exclusive group, so the setter has to get
    // round that. Afterwards no button on the form is checked.
    radios[1]->SetChecked(false);
    EXPECT_FALSE(radios[1]->Checked());
}

TEST_F(EventContract, HandlerExceptionFromTheUserIsShownAndTheProgramGoesOn) {
    auto* button = Make<TButton>();
    button->OnClick = [](TObject*) { throw Exception("磁盘已满"); };
    // The answer has to be waiting before the click, because the message box is raised while click
    // is still running.
    dialogs.AnswerMessage(IDOK);
    // The click comes through a Qt signal, and Qt does not support exceptions passing through its
    // signal delivery, so the exception must be caught and shown before it gets there.
    static_cast<QAbstractButton*>(button->Widget())->click();
    ASSERT_EQ(dialogs.MessageTexts(), std::vector<std::string>{"磁盘已满"});
    EXPECT_THROW(button->Click(), Exception) << "a call in code gets the exception itself";
}

TEST_F(EventContract, ListsKeepWidgetAndItemsInStep) {
    auto* list = Make<TListBox>();
    // The closing line break adds no empty item. Deleting index 1 leaves 一, 三, and inserting at 0
    // gives 零, 一, 三; Text ends each item, the last included, with a line break.
    list->Items()->SetText("一\r\n二\r\n三\r\n");
    list->Items()->Delete(1);
    list->Items()->Insert(0, "零");
    EXPECT_EQ(list->Items()->Text(), "零\r\n一\r\n三\r\n");
    list->SetItemIndex(2);
    EXPECT_EQ(list->ItemIndex(), 2);

    auto* combo = Make<TComboBox>();
    // Sorting reorders the items as they come in, so "b" is found at index 1 although it was given
    // last. A text that matches no item drops the index to -1 but stays in the box.
    combo->SetSorted(true);
    combo->Items()->SetText("c\r\na\r\nb");
    EXPECT_EQ(combo->Items()->Text(), "a\r\nb\r\nc\r\n");
    combo->SetText("b");
    EXPECT_EQ(combo->ItemIndex(), 1);
    combo->SetText("zz");
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "zz");
}

}  // namespace
