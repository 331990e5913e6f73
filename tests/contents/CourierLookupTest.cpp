// Courier branch lookup: the detail window's courier buttons prepare the clipboard and the page
// step and open the company's page (or a web search), and the courier-website window's page steps
// click and paste into its own browser, served by the scripted page engine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "OrderRows.h"
#include "contents/Unit7.h"
#include "contents/Unit8.h"
#include "core/Unit1.h"
#include "platform/vcl/Clipbrd.h"
#include "support/StartedProgram.h"

namespace {

using qlktest::InsertOrderRow;
using qlktest::WaitingLine;
using Texts = std::vector<std::string>;

// These tests click courier buttons in the detail window and check what reaches the clipboard, the
// page step, the scripted browser or the shell. A button takes its address from the detail
// window's fields, sets the state in Form8 and loads a page; when that page has loaded, the
// pending step clicks and pastes into the browser. Start() has to run before the forms are used,
// and Settle() before the recorded input of a page step is read. Expected click positions are
// built from the screen width, so they hold on screens of different sizes.
const std::string kSites = "http://127.0.0.1:18080/couriers/";

// Every mouse and key event the application delivers while it lives, with its receiver.
class InputRecorder : public QObject {
public:
    // The default values matter for the duplicate check: a mouse event keeps key 0 and a key event
    // keeps a null point, so comparing both fields works for either kind.
    struct Input {
        QEvent::Type type;
        QPoint global;  // mouse events
        int key = 0;    // key events
        // Not owned, so it may be used just while the receiving widget still exists.
        QObject* receiver;
    };
    // A filter on the application object sees events before their receivers do, whichever window
    // they go to. The QApplication must therefore exist first.
    InputRecorder() { qApp->installEventFilter(this); }
    ~InputRecorder() override { qApp->removeEventFilter(this); }
    std::vector<Input> inputs;

    // "click x,y", "paste", "key <n>", "move x,y" in the order they came.
    Texts Actions() const {
        Texts actions;
        for (size_t i = 0; i < inputs.size(); ++i) {
            const Input& in = inputs[i];
            const std::string at = std::to_string(in.global.x()) + "," + std::to_string(in.global.y());
            if (in.type == QEvent::MouseButtonPress) actions.push_back("click " + at);
            // A move directly before a press is part of that click and is left out; a move
            // followed by anything else, or by nothing, is listed. The end-of-list test comes
            // first so that inputs[i + 1] is not read past the end.
            if (in.type == QEvent::MouseMove &&
                (i + 1 == inputs.size() || inputs[i + 1].type != QEvent::MouseButtonPress))
                actions.push_back("move " + at);
            if (in.type == QEvent::KeyPress && in.key == Qt::Key_V) actions.push_back("paste");
            // Clearing keys are listed too, so a step that began to delete text before pasting
            // would change the expected list.
            if (in.type == QEvent::KeyPress && (in.key == Qt::Key_Backspace || in.key == Qt::Key_Delete))
                actions.push_back(in.key == Qt::Key_Backspace ? "backspace" : "delete");
        }
        return actions;
    }

protected:
    // Returns false on every path, so recording does not keep an event from its receiver.
    bool eventFilter(QObject* receiver, QEvent* event) override {
        Input in{event->type(), {}, 0, receiver};
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: in.global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint(); break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: in.key = static_cast<QKeyEvent*>(event)->key(); break;
        default: return false;
        }
        // An event nobody took travels on to the parents: it is still the one input.
        if (!inputs.empty()) {
            // The duplicate is dropped and the first receiver stays in the list, so a grandparent
            // getting the same event is still compared with the innermost widget. If either
            // receiver is not a widget its cast is null, and the event counts as a new input.
            const Input& last = inputs.back();
            auto* parent = qobject_cast<QWidget*>(receiver);
            auto* child = qobject_cast<QWidget*>(last.receiver);
            if (last.type == in.type && last.global == in.global && last.key == in.key && parent && child &&
                parent->isAncestorOf(child))
                return false;
        }
        inputs.push_back(in);
        return false;
    }
};

class CourierLookup : public ::testing::Test {
protected:
    // The order goes into the database before Start(), so the program finds it there when it
    // starts.
    CourierLookup() {
        InsertOrderRow(folder_.OrderDb(), WaitingLine("C1", {{"pay_time", qlktest::Today("12:00:00")}}));
    }
    // The click shows the detail window. The flag is assigned after it, so the tests begin with
    // embedded pages whatever the click left there; a test that wants the web search must clear it
    // after Start().
    void Start() {
        program_.Start();
        Form1->SpeedButton17->Click();
        EmbeddedCourierPages = 1;
    }
    // Overwrites the address fields of the shown order, so one order serves for the different
    // addresses.
    void Address(const std::string& province, const std::string& city, const std::string& district) {
        Form7->Edit6->SetText(province);
        Form7->Edit7->SetText(city);
        Form7->Edit8->SetText(district);
    }
    // Gives the x coordinate at an offset from the middle of the screen, as text to match
    // Actions(). On a screen 1920 wide, X(116) is "1076" and X(-240) is "720".
    static std::string X(int dx) { return std::to_string(Screen->Width() / 2 + dx); }

    // Must be declared before program_, which is initialised from it.
    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

TEST_F(CourierLookup, EachButtonPreparesItsPage) {
    Start();
    struct Case {
        // A pointer to member lets the table name the button without an object; it is applied to
        // Form7 in the loop.
        TSpeedButton* TForm7::*button;
        const char* province;
        const char* city;
        const char* district;
        std::string clipboard;  // "旧" when the button leaves it
        int step;               // 7 when the button leaves it
        // Empty means the row does not check the loaded page, and likewise for root; such rows are
        // about the clipboard and the step.
        std::string page;
        std::string root;
    };
    const std::string gd = "%E5%B9%BF%E4%B8%9C%E7%9C%81", sz = "%E6%B7%B1%E5%9C%B3%E5%B8%82";
    // The district is shortened before it goes to the clipboard, and the extra rows pin the
    // exceptions: "井陉矿区" gives "井陉", "涉县" keeps its ending because one character would be left,
    // "魏县城" gives "魏县", and "矿区" in 大同市 becomes "大同矿新区". For SpeedButton5 the ordinary row copies
    // the city with step 1, while the special districts are copied themselves with step 2. In the
    // SpeedButton12 pages the percent signs are escaped again as %25, so the values are encoded
    // twice.
    const Case cases[] = {
        {&TForm7::SpeedButton6, "广东省", "深圳市", "南山区", "旧", 0,
         kSites + "zto/GuestService/SiteQuery?Province=" + gd + "-" + sz, kSites + "zto/"},
        {&TForm7::SpeedButton6, "山西省", "大同市", "矿区", "大同矿新区", 1, "", ""},
        {&TForm7::SpeedButton6, "河北省", "石家庄市", "井陉矿区", "井陉", 1, "", ""},
        {&TForm7::SpeedButton6, "河北省", "邯郸市", "涉县", "涉县", 1, "", ""},
        {&TForm7::SpeedButton6, "河北省", "邯郸市", "魏县城", "魏县", 1, "", ""},
        {&TForm7::SpeedButton4, "广东省", "深圳市", "南山区", "旧", 1,
         kSites + "sto/Service/CustomerService?active_li=2&active_span=23", kSites + "sto/"},
        {&TForm7::SpeedButton5, "广东省", "深圳市", "南山区", "深圳市", 1, kSites + "best/Site/Query", ""},
        {&TForm7::SpeedButton5, "河北省", "石家庄市", "井陉矿区", "井陉", 2, "", ""},
        {&TForm7::SpeedButton5, "河北省", "邯郸市", "涉县", "涉县", 2, "", ""},
        {&TForm7::SpeedButton7, "广东省", "深圳市", "南山区", "旧", 7,
         kSites + "yto/express/service/querysupport/branchsearch.html", ""},
        {&TForm7::SpeedButton8, "广东省", "深圳市", "南山区", "南山区", 1, kSites + "yunda/cn/fuwuwangdian.php", ""},
        {&TForm7::SpeedButton11, "广东省", "深圳市", "南山区", "旧", 0,
         kSites + "tiantian/staticFiles/pages/queryNetwork.html", ""},
        {&TForm7::SpeedButton11, "海南省", "儋州市", "儋州市", "旧", 0, "", ""},
        {&TForm7::SpeedButton11, "河北省", "邯郸市", "涉县", "旧", 1, "", ""},
        {&TForm7::SpeedButton9, "广东省", "深圳市", "南山区", "旧", 7, kSites + "sf/cn/sc/dynamic_function/store/", ""},
        {&TForm7::SpeedButton10, "广东省", "深圳市", "南山区", "旧", 7, kSites + "zjs/psqycx/index.jhtml", ""},
        {&TForm7::SpeedButton12, "广西壮族自治区", "南宁市", "青秀区", "青秀", 1,
         kSites + "uc/service/queryCity.html?city=%25E5%258D%2597%25E5%25AE%2581%25E5%25B8%2582&province=" +
             "%25E5%25B9%25BF%25E8%25A5%25BF",
         ""},
        {&TForm7::SpeedButton12, "内蒙古自治区", "包头市", "东河区", "东河", 1,
         kSites + "uc/service/queryCity.html?city=%25E5%258C%2585%25E5%25A4%25B4%25E5%25B8%2582&province=" +
             "%25E5%2586%2585%25E8%2592%2599%25E5%258F%25A4",
         ""},
        {&TForm7::SpeedButton13, "广东省", "深圳市", "南山区", "南山区", 0, kSites + "fast/customer/sitequery",
         kSites + "fast"},
        {&TForm7::SpeedButton16, "广东省", "深圳市", "南山区", "广东省-深圳市-南山区", 7,
         kSites + "deppon/mail/network", ""},
    };
    for (const Case& c : cases) {
        const std::string caption = (Form7->*c.button)->Caption();
        Address(c.province, c.city, c.district);
        // The clipboard, the step and the window are reset to known values before the click;
        // otherwise a value left by the previous row could pass for this one's.
        Clipboard()->SetAsText("旧");
        Form8->PageStep = 7;
        Form8->Hide();
        (Form7->*c.button)->Click();
        EXPECT_EQ(Form8->QueryText, caption);
        EXPECT_EQ(Clipboard()->AsText(), c.clipboard) << caption << " " << c.district;
        // Read without Settle(), so this is the step the button set and not one that a loaded page
        // has moved on to.
        EXPECT_EQ(Form8->PageStep, c.step) << caption << " " << c.district;
        EXPECT_TRUE(Form8->Visible()) << caption;
        if (!c.page.empty()) {
            EXPECT_EQ(program_.Web().Loads().back(), c.page) << caption;
        }
        if (!c.root.empty()) {
            EXPECT_EQ(Form8->PageUrl, c.root) << caption;
        }
    }
    // Checked once after the loop: with embedded pages on, none of the buttons went to the shell.
    EXPECT_TRUE(program_.Shell().Opened().empty());
}

TEST_F(CourierLookup, WithoutEmbeddedPagesTheButtonsSearchTheWeb) {
    Start();
    // Has to follow Start(), which sets the flag to 1.
    EmbeddedCourierPages = 0;
    Address("山西省", "大同市", "矿区");
    Clipboard()->SetAsText("旧");
    Form7->SpeedButton6->Click();
    Form7->SpeedButton16->Click();
    // The searches go out in click order, and the query holds the courier and not the address.
    EXPECT_EQ(program_.Shell().Opened(), (Texts{"http://127.0.0.1:18080/search/s?wd=%E4%B8%AD%E9%80%9A",
                                                "http://127.0.0.1:18080/search/s?wd=%E5%BE%B7%E9%82%A6"}));
    EXPECT_EQ(Clipboard()->AsText(), "大同矿新区") << "中通 prepares its piece all the same";
    EXPECT_FALSE(Form8->Visible());
    // Puts back the value Start() had set, so the change does not reach later tests in the same
    // process.
    EmbeddedCourierPages = 1;
}

TEST_F(CourierLookup, PageStepsClickAndPasteIntoTheCourierWindowOnly) {
    Start();
    // Answers any address below kSites with the same page, so the steps here depend on the page
    // having loaded and not on its content.
    program_.Web().ServePrefix(kSites,
                               [](const std::string&) { return std::string("<html><body>网点</body></html>"); });
    Address("广东省", "深圳市", "宝安县");
    // Created after Start(), so the click that opened the detail window is not among the inputs.
    InputRecorder recorder;
    Form7->SpeedButton6->Click();  // 中通: step 1 on the first page, step 2 on the next
    ASSERT_TRUE(program_.Web().Settle());
    // The first click puts the cursor in the page's field, the paste fills it from the clipboard,
    // and the second click submits. The clipboard then still holds "宝安", shortened from "宝安县".
    EXPECT_EQ(recorder.Actions(), (Texts{"click " + X(116) + ",493", "paste", "click " + X(360) + ",500"}));
    EXPECT_EQ(Clipboard()->AsText(), "宝安");
    EXPECT_EQ(Form8->PageStep, 2);
    // The scripted page does not react to the submitting click, so the test loads the result page
    // itself to let step 2 run. That step makes one click and sets the step to 0, after which page
    // loads cause no input.
    Form8->CppWebBrowser1->Navigate(kSites + "zto/result");
    ASSERT_TRUE(program_.Web().Settle());
    EXPECT_EQ(recorder.Actions().back(), "click " + X(-240) + ",673");
    EXPECT_EQ(Form8->PageStep, 0);

    recorder.inputs.clear();
    Form7->SpeedButton13->Click();  // 快捷 sets step 0: no step runs
    ASSERT_TRUE(program_.Web().Settle());
    EXPECT_TRUE(recorder.Actions().empty());

    Form7->SpeedButton8->Click();  // 韵达
    ASSERT_TRUE(program_.Web().Settle());
    EXPECT_EQ(recorder.Actions(), (Texts{"click " + X(261) + ",378", "paste", "click " + X(406) + ",373"}));

    // Nothing reached another window, and the system pointer did not move.
    QWidget* browser = Form8->CppWebBrowser1->Widget();
    // Covers the inputs since the last clear. The browser is compared separately because
    // isAncestorOf does not count a widget as its own ancestor.
    for (const auto& in : recorder.inputs) {
        auto* widget = qobject_cast<QWidget*>(in.receiver);
        ASSERT_TRUE(widget && (widget == browser || browser->isAncestorOf(widget)))
            << in.receiver->objectName().toStdString();
    }
}

TEST_F(CourierLookup, DelayedAndConditionalSteps) {
    Start();
    // The image address in the body is the marker that the 申通 step looks for before it moves on.
    const std::string marked = "<html><body><img src=\"http://127.0.0.1:18080/couriers/sto-img/wd.png\"></body></html>";
    program_.Web().Serve(kSites + "sto/Service/CustomerService?active_li=2&active_span=23", marked);
    program_.Web().Serve(kSites + "sto/service_network.asp", "<html><body>网点</body></html>");
    program_.Web().ServePrefix(kSites + "best/",
                               [](const std::string&) { return std::string("<html><body></body></html>"); });
    program_.Web().ServePrefix(kSites + "uc/",
                               [](const std::string&) { return std::string("<html><body></body></html>"); });
    Address("广东省", "深圳市", "宝安县");
    InputRecorder recorder;

    Form7->SpeedButton4->Click();  // 申通: the marked page leads to the branch page
    ASSERT_TRUE(program_.Web().Settle());
    // The marker caused a second load, and the clicks and the paste belong to that branch page;
    // the step is then 0.
    EXPECT_EQ(program_.Web().Loads().back(), kSites + "sto/service_network.asp");
    EXPECT_EQ(recorder.Actions(), (Texts{"click " + X(27) + ",521", "paste", "click " + X(150) + ",518"}));
    EXPECT_EQ(Form8->PageStep, 0);

    // Replaces the marked page at the same address. Without the marker the last load stays the
    // first page, and the step still ends at 0.
    program_.Web().Serve(kSites + "sto/Service/CustomerService?active_li=2&active_span=23", "<html></html>");
    Form7->SpeedButton4->Click();  // a page without a body has no marker
    ASSERT_TRUE(program_.Web().Settle());
    EXPECT_EQ(program_.Web().Loads().back(), kSites + "sto/Service/CustomerService?active_li=2&active_span=23");
    EXPECT_EQ(Form8->PageStep, 0);

    recorder.inputs.clear();
    Form7->SpeedButton5->Click();  // 百世, step 2: the address goes in and the timer follows
    ASSERT_TRUE(program_.Web().Settle());
    // The page step replaces what the button had copied with the full address, joined by hyphens.
    EXPECT_EQ(Clipboard()->AsText(), "广东省-深圳市-宝安县");
    EXPECT_EQ(recorder.Actions(), (Texts{"click " + X(-335) + ",365", "paste", "click " + X(138) + ",365"}));
    EXPECT_TRUE(Form8->Timer1->Enabled());
    EXPECT_EQ(Form8->PageStep, 0);
    recorder.inputs.clear();
    // The handler is called directly, so the test need not wait for the interval. It switches the
    // timer off, which makes it run once per page, and its move has no press after it and is
    // listed as a move.
    Form8->Timer1->OnTimer(Form8->Timer1);
    EXPECT_FALSE(Form8->Timer1->Enabled());
    EXPECT_EQ(recorder.Actions(), (Texts{"move " + X(-430) + ",523"}));

    recorder.inputs.clear();
    Form7->SpeedButton12->Click();  // 优速 waits for the timer
    ASSERT_TRUE(program_.Web().Settle());
    EXPECT_TRUE(recorder.Actions().empty());
    // The page load alone produced no input; the handler does the whole sequence of click, paste,
    // two more clicks and a final move.
    Form8->Timer1->OnTimer(Form8->Timer1);
    EXPECT_EQ(recorder.Actions(), (Texts{"click " + X(180) + ",401", "paste", "click " + X(68) + ",399",
                                         "click " + X(35) + ",433", "move " + X(312) + ",398"}));
}

TEST_F(CourierLookup, TheWindowsOwnButtons) {
    Start();
    // Picks the courier whose name the search button will look up; the page is settled before
    // recording so its input stays out.
    Form7->SpeedButton9->Click();  // 顺丰
    ASSERT_TRUE(program_.Web().Settle());
    InputRecorder recorder;
    Form8->SpeedButton2->Click();  // 百度搜索: its page gets a click at the top right
    ASSERT_TRUE(program_.Web().Settle());
    EXPECT_EQ(program_.Web().Loads().back(), "http://127.0.0.1:18080/search/s?wd=%E9%A1%BA%E4%B8%B0");
    // The position is measured from the right edge: on a screen 1920 wide the click lands at
    // 1884,56.
    EXPECT_EQ(recorder.Actions(), (Texts{"click " + std::to_string(Screen->Width() - 36) + ",56"}));
    EXPECT_EQ(SearchPageMode, 1);

    // Home leaves the search result and goes to the courier's own root address, which the search
    // must not have overwritten.
    Form8->SpeedButton3->Click();  // home
    EXPECT_EQ(program_.Web().Loads().back(), kSites + "sf/");
    program_.Web().RequestNewWindow(*Form8->CppWebBrowser1, kSites + "sf/popup");
    ASSERT_TRUE(program_.Web().Settle());
    EXPECT_EQ(Form8->CppWebBrowser1->LocationURL(), kSites + "sf/popup") << "pop-ups show in the same view";

    // Closing also loads a blank page, so the courier's page does not stay open in the hidden
    // window.
    Form8->SpeedButton4->Click();
    EXPECT_FALSE(Form8->Visible());
    EXPECT_EQ(program_.Web().Loads().back(), "about:blank");
    Form7->SpeedButton9->Click();
    EXPECT_EQ(SearchPageMode, 0) << "showing the window ends the search mode";
    EXPECT_EQ(Form8->Left(), 0);
    EXPECT_EQ(Form8->Width(), Screen->Width());
}

}  // namespace
