// The browser control's events, against the scripted engine and (a few) against QtWebEngine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QBuffer>
#include <QImage>

#include "support/EventLoop.h"
#include "support/FakeHttpServer.h"
#include "support/ProgramFolder.h"
#include "platform/os/Files.h"
#include "platform/vcl/Forms.h"
#include "platform/web/ScriptedWeb.h"
#include "platform/web/WebBrowser.h"

namespace {

// Holds the form that the browsers of a test live on. Tests make browsers through MakeBrowser and
// mostly leave them to the form; a test that deletes the form early must put a new one or nullptr
// in its place, because the destructor deletes whatever is there.
class BrowserTest : public ::testing::Test {
protected:
    ~BrowserTest() override { delete form; }
    TCppWebBrowser* MakeBrowser() {
        // The form is passed as owner as well as parent, so the browser goes when the form is
        // deleted.
        auto* browser = new TCppWebBrowser(form);
        browser->SetParent(form);
        return browser;
    }
    TForm* form = new TForm(nullptr);
};

class ScriptedBrowserTest : public BrowserTest {
protected:
    // The browsers go before the web that made their engines.
    ~ScriptedBrowserTest() override {
        // Members of this class are destroyed before the base destructor runs, so leaving the form
        // to the base would destroy the web first. Setting the pointer to nullptr then turns the
        // base's delete into a no-op.
        delete form;
        form = nullptr;
    }
    qlk::web::ScriptedWeb web;
};

TEST_F(ScriptedBrowserTest, DocumentCompleteCarriesTheAddressAndTheHtmlReadBeforeIt) {
    web.Serve("http://host/a.html", "<html><body>甲</body></html>");
    TCppWebBrowser* browser = MakeBrowser();
    std::vector<std::string> completed;
    std::string htmlInHandler;
    browser->OnDocumentComplete = [&](TObject*, const std::string& url) {
        completed.push_back(url);
        // The document is read inside the handler because page code does its work there: the HTML
        // has to be ready by the time the event fires, not just after Settle.
        htmlInHandler = browser->DocumentHtml();
    };
    browser->Navigate("http://host/a.html");
    EXPECT_TRUE(browser->Busy());
    EXPECT_TRUE(completed.empty()) << "loads complete through the event loop, never inside Navigate";
    ASSERT_TRUE(web.Settle());
    EXPECT_EQ(completed, std::vector<std::string>{"http://host/a.html"});
    EXPECT_EQ(htmlInHandler, "<html><body>甲</body></html>");
    EXPECT_FALSE(browser->Busy());
}

TEST_F(ScriptedBrowserTest, CancelledNavigationLoadsNothingAndAHandlerMayRedirect) {
    web.Serve("http://host/list", "<html>list</html>");
    TCppWebBrowser* browser = MakeBrowser();
    std::vector<std::string> asked;
    // Runs for the outer navigation and again for the one it starts itself. The second address
    // does not match, so the nesting ends there: two addresses asked for, one loaded.
    browser->OnBeforeNavigate2 = [&](TObject*, const std::string& url, bool& cancel) {
        asked.push_back(url);
        if (url == "http://host/home") {
            cancel = true;
            browser->Navigate("http://host/list");
        }
    };
    browser->Navigate("http://host/home");
    ASSERT_TRUE(web.Settle());
    EXPECT_EQ(asked, (std::vector<std::string>{"http://host/home", "http://host/list"}));
    EXPECT_EQ(web.Loads(), std::vector<std::string>{"http://host/list"});
    EXPECT_EQ(browser->LocationURL(), "http://host/list");
}

TEST_F(ScriptedBrowserTest, NewWindowGoesToTheBrowserTheHandlerNamesOrStaysInPlace) {
    web.Serve("http://host/pop", "<html>pop</html>");
    TCppWebBrowser* visible = MakeBrowser();
    TCppWebBrowser* catcher = MakeBrowser();
    std::vector<std::string> caught;
    // The catcher never loads the page: it notes the address, cancels its own navigation and hands
    // the address to the visible browser. That is how a popup ends up in place.
    catcher->OnBeforeNavigate2 = [&](TObject*, const std::string& url, bool& cancel) {
        caught.push_back(url);
        cancel = true;
        visible->Navigate(url);
    };
    visible->OnNewWindow2 = [&](TObject*, TCppWebBrowser*& target, bool&) { target = catcher; };
    web.RequestNewWindow(*visible, "http://host/pop");
    ASSERT_TRUE(web.Settle());
    EXPECT_EQ(caught, std::vector<std::string>{"http://host/pop"});
    EXPECT_EQ(visible->LocationURL(), "http://host/pop");

    // With cancel set, no target is named and the request ends here.
    visible->OnNewWindow2 = [](TObject*, TCppWebBrowser*&, bool& cancel) { cancel = true; };
    web.RequestNewWindow(*visible, "http://host/other");
    ASSERT_TRUE(web.Settle());
    EXPECT_EQ(web.Loads().size(), 1u);
}

TEST_F(ScriptedBrowserTest, FilesAreServedFromDiskAndUnknownAddressesShowTheNotFoundPage) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    std::filesystem::create_directories(folder.File("help"));
    std::ofstream(folder.File("help/help.html")) << "<html>帮助</html>";
    TCppWebBrowser* browser = MakeBrowser();
    browser->Navigate(folder.File("help/help.html").string());
    ASSERT_TRUE(web.Settle());
    EXPECT_EQ(browser->DocumentHtml(), "<html>帮助</html>");
    EXPECT_EQ(browser->LocationURL().rfind("file://", 0), 0u);

    browser->Navigate("http://host/none");
    ASSERT_TRUE(web.Settle());
    EXPECT_EQ(browser->DocumentHtml(), qlk::web::ScriptedWeb::kNotFound);
    EXPECT_EQ(web.Missing(), std::vector<std::string>{"http://host/none"});
}

TEST_F(ScriptedBrowserTest, BackAndForwardWalkTheHistory) {
    web.Serve("http://h/1", "1").Serve("http://h/2", "2");
    TCppWebBrowser* browser = MakeBrowser();
    browser->Navigate("http://h/1");
    // Nothing settles between these calls, so GoBack has to step from the second address to the
    // first while neither page has completed.
    browser->Navigate("http://h/2");
    browser->GoBack();
    ASSERT_TRUE(web.Settle());
    EXPECT_EQ(browser->DocumentHtml(), "1");
    browser->GoForward();
    ASSERT_TRUE(web.Settle());
    EXPECT_EQ(browser->DocumentHtml(), "2");
}

TEST_F(ScriptedBrowserTest, AnEngineDestroyedWithItsBrowserDeliversNothingLater) {
    web.Serve("http://h/1", "1");
    TCppWebBrowser* browser = MakeBrowser();
    int completed = 0;
    browser->OnDocumentComplete = [&](TObject*, const std::string&) { ++completed; };
    browser->Navigate("http://h/1");
    // The load is still pending here. Settle must still come to rest without the browser, and the
    // handler must not run.
    delete browser;
    EXPECT_TRUE(web.Settle());
    EXPECT_EQ(completed, 0);
}

// The real engine: it must start here (offscreen, possibly as root) and report what the
// scripted engine imitates.
TEST_F(BrowserTest, QtWebEngineReadsTheDocumentAndHonoursCancelAndNewWindows) {
    // The two pages differ in their doctype, which puts the first in standards mode and the second
    // in quirks mode. The script in the first adds the exclamation mark, so finding it proves that
    // the HTML comes from the live document and not from the file's source.
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    std::ofstream(folder.File("standards.html"))
        << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p id=\"p\">你好</p>"
           "<script>document.getElementById('p').innerHTML+='!';</script></body></html>";
    std::ofstream(folder.File("quirks.html"))
        << "<html><head><meta charset=\"utf-8\"></head><body><a id=\"a\" href=\"blocked.html\">x</a></body></html>";

    TCppWebBrowser* browser = MakeBrowser();
    TCppWebBrowser* catcher = MakeBrowser();
    std::vector<std::string> completed, caught;
    browser->OnDocumentComplete = [&](TObject*, const std::string& url) {
        completed.push_back(browser->DocumentHtml());
    };
    // Assigns cancel for every address, so the two test pages pass and just the link to
    // blocked.html is stopped.
    browser->OnBeforeNavigate2 = [&](TObject*, const std::string& url, bool& cancel) {
        cancel = url.find("blocked") != std::string::npos;
    };
    browser->OnNewWindow2 = [&](TObject*, TCppWebBrowser*& target, bool&) { target = catcher; };
    // Cancelling here means the popup's address is never contacted, so nothing has to listen on
    // that port.
    catcher->OnBeforeNavigate2 = [&](TObject*, const std::string& url, bool& cancel) {
        caught.push_back(url);
        cancel = true;
    };
    form->Show();

    browser->Navigate(folder.File("standards.html").string());
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return completed.size() == 1; }));
    EXPECT_EQ(completed[0].rfind("<html>", 0), 0u) << "standards mode reads the document element: " << completed[0];
    EXPECT_NE(completed[0].find("你好!"), std::string::npos) << completed[0];

    browser->Navigate(folder.File("quirks.html").string());
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return completed.size() == 2; }));
    EXPECT_EQ(completed[1].rfind("<body>", 0), 0u) << "quirks mode reads the body: " << completed[1];

    bool clicked = false;
    // The script's last expression is its result, so 'done' coming back tells that click() has
    // been called.
    browser->ExecScript("document.getElementById('a').click(); 'done'",
                        [&](const std::string& r) { clicked = r == "done"; });
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return clicked; }));
    browser->ExecScript("window.open('http://127.0.0.1:9/popup.html'); 'done'", {});
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return !caught.empty(); }));
    EXPECT_EQ(caught[0], "http://127.0.0.1:9/popup.html");
    // Checked after the popup was caught, which gives the link clicked earlier time to load if the
    // cancel had failed; the count would then be 3.
    EXPECT_EQ(completed.size(), 2u) << "the cancelled link loaded nothing";
    EXPECT_NE(browser->LocationURL().find("quirks.html"), std::string::npos);
}

// The print-preview page of the program folder shows the picture the print component serves
// from its web address, the next picture when the address changes while it is open, and nothing
// that is no web address; any other local page stays cut off from the network.
TEST_F(BrowserTest, ThePreviewPageShowsTheComponentsPictureAndOtherLocalPagesReachNoNetwork) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    // The same page is copied under two names and one of them is allowed, so the file name is the
    // sole difference between the page that shows pictures and the one that must not.
    std::filesystem::copy_file(qlktest::DataDir() / "prew.html", folder.File("prew.html"));
    std::filesystem::copy_file(qlktest::DataDir() / "prew.html", folder.File("other.html"));
    qlk::web::AllowNetworkPicturesOn(folder.File("prew.html"));
    // Each picture has its own width, 40, 20 or 30, so the width the page reports tells which one
    // it shows.
    auto png = [](int width, int height) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        picture.save(&bytes, "PNG");
        return bytes.data().toStdString();
    };
    qlktest::FakeHttpServer component;
    component.Script("/preview/T1-1.png", {.body = png(40, 30), .contentType = "image/png"});
    component.Script("/preview/T2-1.png", {.body = png(20, 10), .contentType = "image/png"});
    std::ofstream(folder.File("local.png"), std::ios::binary) << png(30, 30);

    TCppWebBrowser* browser = MakeBrowser();
    int completed = 0;
    browser->OnDocumentComplete = [&](TObject*, const std::string&) { ++completed; };
    form->Show();
    std::string width;
    // Asks the page again and again until the picture has the expected width or 10 seconds pass,
    // and keeps the last answer for the failure message. A picture still in progress answers
    // 'loading', so it is not mistaken for the 0 of a picture that failed.
    auto widthIs = [&](const std::string& expected) {
        return qlktest::RunEventsUntil(
            [&] {
                std::string now;
                browser->ExecScript(
                    "var p = document.getElementById('picture');"
                    "p.complete ? String(p.naturalWidth) : 'loading'",
                    [&](const std::string& r) { now = r.empty() ? "?" : r; });
                qlktest::RunEventsUntil([&] { return !now.empty(); });
                width = now;
                return width == expected;
            },
            10000);
    };
    // The picture's address travels behind the '#', so going from one picture to the next on the
    // same page changes the fragment without loading the document again.
    const std::string page = "file://" + folder.File("prew.html").string() + "#";
    const std::string other = "file://" + folder.File("other.html").string() + "#";

    browser->Navigate(other + component.Url("/preview/T1-1.png"));
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return completed == 1; }));
    EXPECT_TRUE(widthIs("0")) << "another local page reached the network";

    browser->Navigate(page + component.Url("/preview/T1-1.png"));
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return completed == 2; }));
    EXPECT_TRUE(widthIs("40")) << "the picture did not show: width " << width;

    // No completion is awaited, since just the fragment changes; the page itself has to notice and
    // swap the picture from width 40 to 20.
    browser->Navigate(page + component.Url("/preview/T2-1.png"));
    EXPECT_TRUE(widthIs("20")) << "the next preview did not replace the picture: width " << width;

    // The file is a valid picture 30 wide, so 30 would mean it was shown and 20 that the previous
    // one stayed. Just 0 passes.
    browser->Navigate(page + "file://" + folder.File("local.png").string());
    EXPECT_TRUE(widthIs("0")) << "a local file shows as a preview: width " << width;

    // The preview page fetched this very picture a moment ago, so neither the permission given to
    // that page nor an earlier copy may help this one. The fragment changes before it add no
    // completion, which makes this the third.
    browser->Navigate(other + component.Url("/preview/T2-1.png"));
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return completed == 3; }));
    EXPECT_TRUE(widthIs("0")) << "another local page reached the network after the preview";
}

// The seller's login outlives the program: cookies go into the program folder, every browser of
// the program sees them, and a browser made after all the others went still has them.
TEST_F(BrowserTest, QtWebEngineKeepsCookiesInTheProgramFolderForEveryBrowser) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    // Set before the first browser is made, because the cookie store is looked for below in this
    // folder.
    qlk::os::SetProgramFile(folder.File("qlkdesk").string());
    qlktest::FakeHttpServer site;
    // The max-age of one day makes this a persistent cookie; a session cookie would not be written
    // to disk. The path covers /orders.html as well.
    site.Script("/login.html",
                "<html><body><script>document.cookie='login=yes; max-age=86400; path=/';</script>"
                "</body></html>");
    site.Script("/orders.html", "<html><body>orders</body></html>");
    auto cookiesSeenBy = [&](TCppWebBrowser* browser, const std::string& path) {
        bool loaded = false;
        browser->OnDocumentComplete = [&](TObject*, const std::string&) { loaded = true; };
        browser->Navigate(site.Url(path));
        EXPECT_TRUE(qlktest::RunEventsUntil([&] { return loaded; }, 10000)) << path;
        // The marker tells an answer that has not come yet from an empty cookie string, which is a
        // valid answer.
        std::string cookies = "<none>";
        browser->ExecScript("document.cookie", [&](const std::string& r) { cookies = r; });
        qlktest::RunEventsUntil([&] { return cookies != "<none>"; });
        return cookies;
    };
    TCppWebBrowser* list = MakeBrowser();
    TCppWebBrowser* detail = MakeBrowser();
    form->Show();
    EXPECT_EQ(cookiesSeenBy(list, "/login.html"), "login=yes");
    EXPECT_EQ(cookiesSeenBy(detail, "/orders.html"), "login=yes") << "the browsers share one profile";

    // Takes both browsers with it, so list and detail must not be used from here on. The new form
    // goes into the fixture's member, where the later browser and the destructor expect it.
    delete form;
    form = new TForm(nullptr);
    const std::filesystem::path store = folder.Path() / "webprofile" / "Cookies";
    // Opens the file afresh on each poll, since the engine writes its store some time after the
    // page set the cookie. A file that does not exist yet reads as no bytes, so the wait goes on.
    auto stored = [&] {
        std::ifstream file(store, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), {});
        return bytes.find("login") != std::string::npos;
    };
    EXPECT_TRUE(qlktest::RunEventsUntil(stored, 10000)) << "no cookie in " << store;
    TCppWebBrowser* later = MakeBrowser();
    form->Show();
    EXPECT_EQ(cookiesSeenBy(later, "/orders.html"), "login=yes");
    // The last browser goes while the program file still names this folder; nullptr then keeps the
    // fixture from deleting the form twice.
    delete form;
    form = nullptr;
    qlk::os::SetProgramFile("");
}

}  // namespace
