// devserver's template site, custom-area ids and stand-in cloud-print pages.
#include <gtest/gtest.h>

#include "Devserver.h"
#include "platform/net/IdHTTP.h"
#include "platform/printengine/Template.h"

namespace {

using devservertest::Devserver;

// Checks that catalogue templates are served in a form the print engine's parser accepts, that
// other paths under /rept/ give a 404, and that the custom-area and cloud-print pages answer
// according to their session or query.
TEST(DevserverTemplates, CatalogueTemplatesAreServedAndOthersAreNotFound) {
    Devserver server({});
    TIdHTTP http;
    for (const char* id : {"zto0", "ztomd"}) {
        const qlk::print::Template layout =
            qlk::print::ParseTemplate(http.Get(server.Origin() + "/rept/" + id + ".zip"));
        EXPECT_FALSE(layout.bands.empty()) << id;
    }
    // A print-component template has no file.
    for (const char* path : {"/rept/nosuch0.zip", "/rept/zto0.rmf", "/rept/", "/rept/ztocn-1.zip"}) {
        // Caught by hand because the status code matters too: a server error would also throw. The
        // failure line is reached only when Get returns normally.
        try {
            http.Get(server.Origin() + path);
            ADD_FAILURE() << path << " was served";
        } catch (const EIdHTTPProtocolException& e) {
            EXPECT_EQ(e.ErrorCode(), 404) << path;
        }
    }
}

TEST(DevserverTemplates, CustomAreasNeedATokenAndPagesEchoTheirQuerySafely) {
    Devserver server({});
    TIdHTTP http;
    // Three cases: an empty session gets an empty object, the sandbox session its areas, and an
    // unknown one an error.
    EXPECT_EQ(http.Post(server.Origin() + "/qlkdata/qk/mystd.jsp", "sess="), "{}");
    EXPECT_NE(http.Post(server.Origin() + "/qlkdata/qk/mystd.jsp", "sess=sandbox-taobao-session").find("\"1040\""),
              std::string::npos);
    EXPECT_NE(http.Post(server.Origin() + "/qlkdata/qk/mystd.jsp", "sess=abc").find("invalid-sessionkey"),
              std::string::npos);
    // The id is sent as raw markup; the page must show it escaped and must not contain it as a
    // tag.
    const std::string editor =
        http.Get(server.Origin() + "/cloudprint/editor.htm?identity=seller&appKey=1&id=<b>&resource_type=2");
    EXPECT_NE(editor.find("&lt;b&gt;"), std::string::npos);
    EXPECT_EQ(editor.find("<b>"), std::string::npos);
    EXPECT_FALSE(http.Get(server.Origin() + "/cloudprint/templates.htm?identity=seller&appKey=1").empty());
    EXPECT_FALSE(http.Get(server.Origin() + "/doc.htm?docId=108078&docType=1").empty());
}

}  // namespace
