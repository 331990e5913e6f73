// tools/printstub as run.sh starts it: it answers print tasks with their notices and leaves the
// task and one PDF per document beside it, and it says so when its port is taken.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "Documents.h"
#include "PrintDataCodec.h"
#include "platform/printlink/PrinterLibrary.h"
#include "support/EventLoop.h"
#include "support/ProgramFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Resolving the /proc link gives the real path of the test binary. Two steps up lead from
// root/tests/name to root, so the stub is expected at root/tools/printstub; moving either program
// in the build tree breaks this.
fs::path StubProgram() { return fs::canonical("/proc/self/exe").parent_path().parent_path() / "tools" / "printstub"; }

// Port 0 asks the system for an unused port. The probe closes when the function returns, which
// frees the number for the stub, but nothing holds it until the stub listens, so call this right
// before starting the stub.
int FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A file that cannot be opened reads as empty text, so a missing file shows up as a failed
// comparison and not as an exception.
std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The page's text with its line breaks and layout spaces taken out, so a wrapped value reads whole.
std::string PdfText(const fs::path& pdf) {
    std::string out;
    // The trailing "-" sends the text to standard output, where the pipe reads it. The path stands
    // in single quotes for the shell, so it must not hold one itself. If the tool cannot run, the
    // result is empty and the caller's searches fail.
    if (FILE* pipe = popen(("pdftotext -layout '" + pdf.string() + "' -").c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    // A detail wrapped as "江南大道", line break, "300号" becomes "江南大道300号". Texts searched for in the
    // result must therefore hold no spaces themselves.
    std::erase_if(out, [](char c) { return c == '\n' || c == ' '; });
    return out;
}

class Printstub : public ::testing::Test {
protected:
    // True means only that the process runs, not that it listens already or will stay up. Callers
    // wait for the port or for the exit themselves.
    bool Start(QProcess& process, int port) {
        process.start(QString::fromStdString(StubProgram().string()),
                      {"--kind", "cainiao", "--port", QString::number(port), "--output",
                       QString::fromStdString((folder_.Path() / "output").string())});
        return process.waitForStarted(5000);
    }
    // The fixture, and with it this folder, outlives the QProcess local to a test body, whose
    // destructor kills a stub that still runs. The stub is thus gone before the folder object is.
    qlktest::ProgramFolder folder_{qlktest::ProgramFolder::Empty{}};
};

TEST_F(Printstub, APrintTaskLeavesItsTaskAndADrawnWaybill) {
    const int port = FreePort();
    QProcess stub;
    ASSERT_TRUE(Start(stub, port));
    const std::string address = "ws://127.0.0.1:" + std::to_string(port);
    // The stub needs a moment between starting and listening, so the port is probed until it
    // answers; the link below is opened only after that.
    ASSERT_TRUE(qlktest::RunEventsUntil([&] { return qlk::printlink::ComponentListening(address, 500ms); }, 10000));

    qlk::printlink::PrinterLibrary link;
    // Guards replies in the callback, in the wait and in the checks, so the callback may arrive on
    // another thread.
    std::mutex mutex;
    std::vector<std::string> replies;
    link.setRecvDataCallback([&](const char* text) {
        std::lock_guard<std::mutex> lock(mutex);
        replies.emplace_back(text);
    });
    link.initPrinterManager(address);

    printstub::WaybillData waybill;
    waybill.number = "YT800000000123";
    waybill.recipient = {"李四", "13900000000", "", "浙江省", "杭州市", "西湖区", "", "文三路1号"};
    waybill.routing = {"浙江省集散中心", "571", "西湖区", "R123"};
    // The command is joined from pieces so that the encoded waybill can go in the middle. The last
    // piece is an ordinary literal, not a raw one: its \r\n are real line break bytes inside the
    // userdata string, where strict JSON would want them escaped.
    const std::string command =
        R"({"cmd":"print","requestID":"1","version":"1.0","task":{"taskID":"1700000001","preview":false,)"
        R"("printer":"P","notifyMode":["print"],"previewType":"image","documents":[{"documentID":"YT800000000123",)"
        R"("contents":[{"encryptedData":")" +
        printstub::EncodePrintData(waybill) +
        R"(","signature":"S","addData":{"sender":{"address":{"district":"滨江区","province":"浙江省","town":"",)"
        R"("city":"杭州市","detail":"江南大道300号"},"mobile":"13800000000","name":"张三","phone":""}}},)"
        R"({"templateURL":"http://cloudprint.example/template/customArea/1","data":{"userdata":"毛巾*1)"
        "\r\n\r\n  加急\r\n7\r\n自定义\"}}]}]}}";
    ASSERT_GE(link.sendMessage(command), 0);
    ASSERT_TRUE(qlktest::RunEventsUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return replies.size() >= 3;
    }));
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The index checks the order too: first the answer that accepts the task, then the notice
        // "rendered", then "printed".
        EXPECT_NE(replies[0].find(R"("taskID":"1700000001","status":"success")"), std::string::npos) << replies[0];
        EXPECT_NE(replies[1].find(R"("taskID":"1700000001","taskStatus":"rendered")"), std::string::npos);
        EXPECT_NE(replies[2].find(R"("taskID":"1700000001","taskStatus":"printed")"), std::string::npos);
    }

    const fs::path output = folder_.Path() / "output";
    // The saved task must equal the sent one byte for byte, raw line breaks included, so it may
    // not be parsed and written anew.
    EXPECT_EQ(FileText(output / "1700000001.json"), command);
    // The name joins the task's ID and the document's ID with a hyphen.
    const std::string page = PdfText(output / "1700000001-YT800000000123.pdf");
    // The texts come from three places: the recipient and routing from the encoded data, the
    // sender from the open addData, and the last three from separate lines of userdata.
    for (const char* shown : {"YT800000000123", "李四", "13900000000", "文三路1号", "张三", "江南大道300号",
                              "浙江省集散中心", "R123", "毛巾*1", "加急", "自定义"})
        EXPECT_NE(page.find(shown), std::string::npos) << shown << " in:\n" << page;
    // Asks the stub to end and gives it up to five seconds, so it normally leaves by itself before
    // the QProcess is destroyed.
    stub.terminate();
    stub.waitForFinished(5000);
}

TEST(PrintstubDocuments, ThePlatformsCiphertextsAreDrawnDeciphered) {
    // "~…~" is how the sandbox's platform holds a Pinduoduo recipient; other texts stay.
    printstub::WaybillData waybill;
    waybill.number = "YT800000000124";
    // Name, mobile and detail are sealed while the region fields are open, so one party shows both
    // that sealed texts are opened and that open ones pass through.
    waybill.recipient = {"~5YiY5piO~", "~MTM5MDAwMDAwMDE=~",    "", "浙江省", "杭州市", "西湖区",
                         "",           "~5paH5LiJ6LevMeWPtw==~"};
    const std::string encrypted = printstub::EncodePrintData(waybill);
    // The second document carries its recipient openly under "data". Its name is sealed properly,
    // but the mobile has spaces between the tildes and the detail has nothing there, so both must
    // come back unchanged, tildes included.
    const std::string plainData =
        R"({"recipient":{"name":"~5YiY5piO~","mobile":"~not base64~","address":{"detail":"~~"}},"waybillCode":"Z1"})";
    const QJsonObject task =
        QJsonDocument::fromJson(
            QByteArray::fromStdString(R"({"documents":[{"documentID":"1","contents":[{"encryptedData":")" + encrypted +
                                      R"("}]},{"documentID":"2","contents":[{"data":)" + plainData + "}]}]}"))
            .object();
    const auto documents = printstub::ReadDocuments(task);
    ASSERT_EQ(documents.size(), 2u);
    // at() throws when a document has no parcel, which fails the test where an index would read
    // past the end.
    const printstub::Party& sealed = documents[0].parcels.at(0).waybill.recipient;
    EXPECT_EQ(sealed.name, "刘明");
    EXPECT_EQ(sealed.mobile, "13900000001");
    EXPECT_EQ(sealed.detail, "文三路1号");
    EXPECT_EQ(sealed.province, "浙江省");
    const printstub::Party& plain = documents[1].parcels.at(0).waybill.recipient;
    EXPECT_EQ(plain.name, "刘明");
    EXPECT_EQ(plain.mobile, "~not base64~");
    EXPECT_EQ(plain.detail, "~~");
}

TEST(PrintstubDocuments, ALongAddressWrapsWithinThePage) {
    printstub::DrawnDocument document;
    printstub::DrawnParcel parcel;
    parcel.waybill.number = "YT800000000125";
    parcel.waybill.recipient = {
        "曹刚",   "13832439534",    "", "四川省",
        "绵阳市", "北川羌族自治县", "", "文化路257号万达广场B座1602室东侧单元门卫室代收转交本人"};
    document.parcels.push_back(parcel);
    QImage picture;
    // An unreadable picture must stop the test here: a null image has width 0, so the count below
    // would stay 0 and pass.
    ASSERT_TRUE(picture.loadFromData(printstub::PreviewPng(document), "PNG"));
    // The left margin is a twentieth of the page; the right one stays as clear.
    const int margin = picture.width() / 20;
    // Counts dark pixels in the right margin, starting two columns inside it. For a width of 1000
    // the margin is 50 and columns 952 to 999 are looked at; under 60 pixels of width nothing
    // would be.
    int inkedRightOfMargin = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = picture.width() - margin + 2; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 128) ++inkedRightOfMargin;
    EXPECT_EQ(inkedRightOfMargin, 0);
}

TEST_F(Printstub, ATakenPortEndsItWithAReason) {
    QTcpServer taken;
    // This server stays open until the test ends, so the port is still taken when the stub tries
    // it.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    QProcess stub;
    // Starting still succeeds, since the process runs before it tries the port; the failure shows
    // only in its exit.
    ASSERT_TRUE(Start(stub, taken.serverPort()));
    ASSERT_TRUE(stub.waitForFinished(10000));
    EXPECT_EQ(stub.exitCode(), 1);
    // The reason is expected on standard output, not on standard error.
    EXPECT_NE(stub.readAllStandardOutput().toStdString().find("cannot listen on port"), std::string::npos);
}

}  // namespace
