// The order exchange file imported from the import dialog's 加密订单 kind: the archive's
// bookmd.det taken out alone and its lines stored as orders waiting for shipment, and each way
// an archive can fail ending with a message and nothing imported.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "core/Unit1.h"
#include "core/Unit3.h"
#include "exchange/Unit18.h"
#include "exchange/domain/ExchangeFile.h"
#include "ArchiverStandIn.h"
#include "platform/net/Deploy.h"
#include "platform/os/Process.h"
#include "platform/text/Gbk.h"
#include "support/SqliteProbe.h"
#include "support/StalledProgram.h"
#include "support/StartedProgram.h"

namespace fs = std::filesystem;

namespace {

using qlktest::ProgramFolder;
using qlktest::Rows;
using qlktest::StartedProgram;

// A line of 15 fields, each followed by ",".
std::string Line(const std::string& number, const std::string& name, const std::string& tail = "") {
    // The fields are joined by hand: number, name, phone, address, contents, courier and so on to
    // the sender's address. The shipment number is derived, so order "E1" carries "ZTE1", and
    // tests can tell rows apart by that column too. No line end is added; callers choose CR LF, LF
    // or none.
    std::string line = number + "," + name + ",13800000000,浙江省杭州市西湖区文三路1号,衣服*1,中通,ZT" + number +
                       ",杭州,571,杭州中心,5710,西湖网点,寄件人,0571-1,杭州市寄件地址,";
    // The last field already ends in a comma, so a tail such as "多余,字段," stands as fields 16 and
    // 17 and leaves the first 15 unchanged.
    return line + tail;
}

// A tar archive as any sender may write it: members of every type, links and devices included.
struct TarMember {
    std::string name;
    char type;  // '0' a file, '1' a hard link, '3' and '4' devices, '6' a FIFO
    // The target's name, which means something only for link members; files, devices and FIFOs
    // leave it empty.
    std::string link = {};
    // Links, devices and FIFOs leave this empty, so their header states size 0 and no data block
    // follows it.
    std::string bytes = {};
};
// Builds the archive in memory in the ustar layout: for each member a 512-byte header and its
// bytes padded to whole blocks, then the closing blocks. The header's checksum has to be worked
// out last, once the other fields are in place.
std::string TarArchive(const std::vector<TarMember>& members) {
    std::string tar;
    for (const TarMember& member : members) {
        std::string header(512, '\0');
        // Overwrites as many bytes as the value has, so the header stays 512 long and the zeros
        // after a value end its field. A value longer than its field would run into the next one;
        // a member name has 100 bytes.
        auto put = [&header](std::size_t at, const std::string& value) { header.replace(at, value.size(), value); };
        char octal[16];
        put(0, member.name);
        put(100, "0000644");
        put(108, "0000000");
        put(116, "0000000");
        // Tar states sizes in octal: 100 bytes become "00000000144", eleven digits that leave the
        // twelfth byte of the field zero.
        std::snprintf(octal, sizeof octal, "%011o", static_cast<unsigned>(member.bytes.size()));
        put(124, octal);
        put(136, "00000000000");
        // The checksum is defined over a header whose own checksum field holds eight spaces, so
        // they must be in place before the bytes are added up.
        put(148, "        ");
        header[156] = member.type;
        put(157, member.link);
        put(257, "ustar");
        put(263, "00");
        // The major and minor device numbers belong to device members alone; in other members
        // these fields stay zero.
        if (member.type == '3' || member.type == '4') {
            put(329, "0000001");
            put(337, "0000003");
        }
        unsigned sum = 0;
        // Taken as unsigned char, since bytes above 127 would count as negative where char is
        // signed. The sum is at most 512 × 255 = 130560, which fits in six octal digits.
        for (const unsigned char c : header) sum += c;
        std::snprintf(octal, sizeof octal, "%06o", sum);
        put(148, std::string(octal, 6) + '\0' + ' ');
        // Pads to the next block: 5 bytes get 507 zeros, while 512 bytes or none get no padding,
        // because the outer % 512 turns a full 512 into 0.
        tar += header + member.bytes + std::string((512 - member.bytes.size() % 512) % 512, '\0');
    }
    // Two zero blocks mark the end of a tar archive.
    return tar + std::string(1024, '\0');
}

// Runs the whole import through the program's own forms. A test packs an archive with Archive or
// Exchange, feeds it to Import, then compares the order file through Orders and the messages
// through program_.Dialogs(). The archives are kept in work_, apart from the program's folder, so
// a test can check that an import leaves nothing behind in that folder.
class ExchangeFile : public ::testing::Test {
protected:
    ExchangeFile() : program_(folder_) { program_.Start(); }

    // An archive of `type` holding `members` (path → UTF-8 text stored as GBK), made with `switches`.
    std::string Archive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members,
                        std::vector<std::string> switches = {"-p4718"}, const std::string& type = "7z") {
        // The members are laid out in a folder named after the archive, so two archives of one
        // test don't mix. A name should be used once per test: 7-Zip's "a" command adds to an
        // archive that already exists.
        const fs::path parts = work_.Path() / (name + ".parts");
        std::vector<std::string> arguments = {"a", "-t" + type};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        const std::string archive = (work_.Path() / name).string();
        // After "--" 7-Zip reads no more switches, so the switches must come before it and the
        // names after it.
        arguments.insert(arguments.end(), {"--", archive});
        for (const auto& [path, text] : members) {
            fs::create_directories((parts / path).parent_path());
            // The stream is a temporary, closed at the end of this statement, so the member is
            // completely written before the archiver starts.
            std::ofstream(parts / path, std::ios::binary) << qlk::gbk::FromUtf8(text);
            // The path is passed relative to the working folder, so the archive stores
            // "orders/bookmd.det" and not the place on disk it was packed from.
            arguments.push_back(path);
        }
        qlk::os::RunningProgram run({.program = "7zz", .arguments = arguments, .workingDir = parts.string()});
        run.Wait();
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value;
        // a failed packing still returns the path.
        EXPECT_TRUE(run.Succeeded()) << run.Output();
        return archive;
    }
    std::string Exchange(const std::string& name, const std::string& text,
                         std::vector<std::string> switches = {"-p4718"}) {
        return Archive(name, {{"bookmd.det", text}}, std::move(switches));
    }
    // 导入 under 加密订单, then the dialog's timer until the import is over; `started` runs once
    // the archiver is on its way.
    void Import(const std::string& archive, const std::function<void()>& started = {}) {
        Form18->RadioButton3->SetChecked(true);
        Form18->Edit2->SetText(archive);
        Form18->SpeedButton6->Click();
        EXPECT_FALSE(Form18->Visible());
        // Runs before the first timer call below, while the import has been started but its
        // outcome not yet handled.
        if (started) started();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The test calls the timer's handler itself, and the handler switches the timer off when
        // the import is over. After 60 seconds the ASSERT leaves Import only; the calling test
        // goes on with its own checks.
        while (Form18->Timer1->Enabled()) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the import did not end";
            Form18->Timer1Timer(Form18->Timer1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(Form3->Visible());
        EXPECT_FALSE(Form18->ImportRunning());
    }
    void UseArchiver(const std::string& script, const char* timeoutSeconds) {
        qlktest::UseArchiverStandIn(work_.Path(), script, timeoutSeconds);
    }
    // The columns are put into the statement as text, so an expression such as count(*) works as
    // well. Sorting by id gives the rows in the order they were stored.
    Rows Orders(const std::string& columns) {
        return qlktest::Query(folder_.OrderDb(), "select " + columns + " from shou order by id");
    }

    // The order of these members matters: program_ is constructed from folder_, so it must be
    // declared after it, and being destroyed first it never outlives its folder.
    ProgramFolder folder_;
    ProgramFolder work_{ProgramFolder::Empty{}};
    StartedProgram program_;
};

// A comma ends a value and doesn't open another. So fourteen values and "," are still fourteen,
// fourteen and ",," have an empty fifteenth, and "15" at the line's end counts without its comma.
// A sixteenth value is ignored.
TEST(ExchangeLines, ALineNeedsFifteenValues) {
    const std::string fourteen = "1,2,3,4,5,6,7,8,9,10,11,12,13,14";
    const struct {
        std::string line;
        bool taken;
        const char* fifteenth = "";
    } cases[] = {
        {fourteen + ",15,", true, "15"},
        {fourteen + ",15", true, "15"},
        {fourteen + ",,", true},
        {fourteen + ",15,16,", true, "15"},
        {fourteen + ",", false},
        {fourteen, false},
        {"1,", false},
    };
    for (const auto& c : cases) {
        // Each line is given CR LF, so the comparison of the fifteenth value also shows that the
        // line end doesn't get into the last field.
        const qlk::exchange::ExchangeLines parsed = qlk::exchange::ParseExchangeLines(c.line + "\r\n");
        // Has to stop the test on failure, since lines[0] is read below.
        ASSERT_EQ(parsed.lines.size(), c.taken ? 1u : 0u) << c.line;
        EXPECT_EQ(parsed.shortLines, c.taken ? 0 : 1) << c.line;
        if (c.taken) {
            EXPECT_EQ(parsed.lines[0].fields[14], c.fifteenth) << c.line;
        }
    }
}

TEST_F(ExchangeFile, TheKindShowsOneFileLineForExchangeFiles) {
    // Another kind is chosen first, so the layout for 加密订单 is reached by a change of kind.
    Form18->RadioButton2->SetChecked(true);
    Form18->RadioButton3->SetChecked(true);
    EXPECT_EQ(Form18->OpenDialog1->Filter(), "*.de|*.de");
    EXPECT_EQ(Form18->Label2->Caption(), "加密订单文件：");
    EXPECT_FALSE(Form18->Label1->Visible() || Form18->Label4->Visible() || Form18->Label5->Visible());
    // The file box and its button must stand level with those of the first row, whose label is
    // hidden.
    EXPECT_EQ(Form18->Edit2->Top(), Form18->Edit1->Top());
    EXPECT_EQ(Form18->SpeedButton2->Top(), Form18->SpeedButton1->Top());
    EXPECT_EQ(Form1->ImportMode, 3);
}

// The same three orders are packed in five ways and must give identical rows. The tar case has an
// empty switch list because tar knows no password, so it also shows that an unencrypted archive is
// taken.
TEST_F(ExchangeFile, ArchivesOfEveryShapeImportTheirOrders) {
    const std::string text = Line("E1", "张三") + "\r\n" + Line("E2", "李四") + "\r\n" + Line("E3", "王五") + "\r\n";
    struct Case {
        const char* what;
        std::string archive;
    } cases[] = {
        {"encrypted", Exchange("plain.de", text)},
        {"hidden headers", Exchange("hidden.de", text, {"-p4718", "-mhe=on"})},
        {"in a folder, beside others",
         Archive("folder.de", {{"readme.txt", "x"}, {"orders/bookmd.det", text}, {"qlkdesk", "evil"}})},
        {"a zip archive", Archive("zip.de", {{"orders/bookmd.det", text}}, {"-p4718"}, "zip")},
        {"a tar archive", Archive("tar.de", {{"bookmd.det", text}}, {}, "tar")},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty order file. Otherwise the second case would find E1 to E3
        // stored already and be asked whether to skip them.
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        Form1->SpeedButton22Click(Form1->SpeedButton22);
        Import(c.archive);
        // Some columns hold values the line doesn't give: tid repeats the order number, name
        // repeats 姓名, and 收件网点编码, gid, orderno, ordercount, channel and statu are filled in by the
        // import.
        EXPECT_EQ(Orders("订单号,tid,姓名,name,电话,地址,内件信息,快递,快递单号,目的地,目的地编码,集包地,集包地编码,"
                         "收件网点,收件网点编码,sendname,sendphone,saddr,gid,orderno,ordercount,channel,statu"),
                  (Rows{{"E1",     "E1",       "张三", "张三",   "13800000000", "浙江省杭州市西湖区文三路1号",
                         "衣服*1", "中通",     "ZTE1", "杭州",   "571",         "杭州中心",
                         "5710",   "西湖网点", "1",    "寄件人", "0571-1",      "杭州市寄件地址",
                         "0",      "1",        "1",    "OTHERS", "等待发货"},
                        {"E2",     "E2",       "李四", "李四",   "13800000000", "浙江省杭州市西湖区文三路1号",
                         "衣服*1", "中通",     "ZTE2", "杭州",   "571",         "杭州中心",
                         "5710",   "西湖网点", "1",    "寄件人", "0571-1",      "杭州市寄件地址",
                         "0",      "1",        "1",    "OTHERS", "等待发货"},
                        {"E3",     "E3",       "王五", "王五",   "13800000000", "浙江省杭州市西湖区文三路1号",
                         "衣服*1", "中通",     "ZTE3", "杭州",   "571",         "杭州中心",
                         "5710",   "西湖网点", "1",    "寄件人", "0571-1",      "杭州市寄件地址",
                         "0",      "1",        "1",    "OTHERS", "等待发货"}}))
            << c.what;
        const Rows times = Orders("creatime,pay_time,paytime");
        // 19 characters are the length of a date and time written down to the second.
        EXPECT_EQ(times[0][0].size(), 19u) << c.what;
        EXPECT_EQ(times[0][0], times[0][2]) << c.what;
        // Neither the member nor the folder it had in the archive may be left in the program's
        // folder.
        EXPECT_FALSE(fs::exists(folder_.File("bookmd.det")) || fs::exists(folder_.File("com")) ||
                     fs::exists(folder_.File("orders")))
            << c.what;
        EXPECT_EQ(Form1->MemTableEh1->RecordCount(), 3) << c.what;
    }
    EXPECT_TRUE(program_.Dialogs().Messages().empty());
}

TEST_F(ExchangeFile, LinesAreReadAsStaffWriteThem) {
    Import(Exchange("first.de", Line("E1", "张三") + "\r\n"));
    // Written straight into the order file, as a value the exchange line doesn't carry: editing E1
    // in the second import must leave it standing.
    qlktest::Execute(folder_.OrderDb(), "update shou set 卖家备注='已打印' where 订单号='E1'");
    Form1->SpeedButton22Click(Form1->SpeedButton22);

    // One text with the irregularities together: blank lines, an LF among CR LF line ends, N1
    // twice, N2 with extra fields, N3 too short, and a last line without a line end.
    const std::string text = "\r\n" + Line("E1", "张三改") + "\n" + Line("N1", "甲") + "\r\n" + Line("N1", "乙") +
                             "\r\n" + Line("N2", "丙", "多余,字段,") + "\r\n" + "N3,短,行,\r\n" + "\r\n" +
                             Line("N4", "丁");
    // Answers are queued before the import because the messages come up while it runs; they are
    // used in order, 否 for the question and the default for the notice.
    program_.Dialogs().AnswerMessage(IDNO).AnswerMessage();
    Import(Exchange("second.de", text));
    // Only E1 counts as stored already; N1 repeats within the file and isn't asked about. Blank
    // lines aren't counted as short, so N3 is the one reported.
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              (std::vector<std::string>{"文件中有1个订单号已在订单列表中（“E1”），是否跳过这些订单？",
                                        "有1行订单数据不足15项，未导入，请检查文件！"}));
    // The second N1 line edits the order made by the first, so one row with 乙 remains.
    EXPECT_EQ(Orders("订单号,姓名,卖家备注,saddr"), (Rows{{"E1", "张三改", "已打印", "杭州市寄件地址"},
                                                          {"N1", "乙", "", "杭州市寄件地址"},
                                                          {"N2", "丙", "", "杭州市寄件地址"},
                                                          {"N4", "丁", "", "杭州市寄件地址"}}));
}

// A file whose order numbers the order file holds already, one of them shipped and so off the
// list, asks first: 是 leaves those orders as they are and says how many it skipped, 否 stores
// every line as without the question (the listed order edited, the shipped one added again), 取消
// stores nothing.
TEST_F(ExchangeFile, OrdersTheOrderFileHoldsAreSkippedWhenTheUserSaysSo) {
    const std::string first = Exchange("first.de", Line("E1", "张三") + "\r\n" + Line("E2", "李四") + "\r\n");
    const std::string archive = Exchange(
        "again.de", Line("E1", "张三改") + "\r\n" + Line("E2", "李四改") + "\r\n" + Line("E3", "王五") + "\r\n");
    const struct {
        int answer;
        std::vector<std::string> after;  // the messages after the question
        Rows orders;
    } cases[] = {
        {IDYES, {"已跳过2个已在订单列表中的订单。"}, {{"E1", "张三"}, {"E2", "李四"}, {"E3", "王五"}}},
        {IDNO, {}, {{"E1", "张三改"}, {"E2", "李四"}, {"E2", "李四改"}, {"E3", "王五"}}},
        {IDCANCEL, {}, {{"E1", "张三"}, {"E2", "李四"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        Form1->SpeedButton22Click(Form1->SpeedButton22);
        Import(first);
        // E2 is shipped before the second import, so the question has to find it in the order file
        // and not just in the list.
        qlktest::Execute(folder_.OrderDb(), "update shou set statu='已发货' where 订单号='E2'");
        Form1->SpeedButton22Click(Form1->SpeedButton22);
        // Messages pile up over the cases, so the count taken here marks where this case's own
        // begin.
        const std::size_t before = program_.Dialogs().Messages().size();
        program_.Dialogs().AnswerMessage(c.answer);
        for (std::size_t i = 0; i < c.after.size(); ++i) program_.Dialogs().AnswerMessage();
        Import(archive);
        const std::vector<std::string> shown = program_.Dialogs().MessageTexts();
        std::vector<std::string> expected = {"文件中有2个订单号已在订单列表中（“E1”、“E2”），是否跳过这些订单？"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<std::ptrdiff_t>(before), shown.end()), expected);
        EXPECT_EQ(Orders("订单号,姓名"), c.orders);
    }
}

// An exchange order names its goods by its contents text alone: merged with another order, the
// merged label still lists them; imported again, it stays in the merged order, which keeps its text.
TEST_F(ExchangeFile, AnImportedOrderStaysWholeInTheOrderItWasMergedInto) {
    const std::string archive = Exchange("merged.de", Line("X1", "张三") + "\r\n");
    Import(archive);
    // O1 gets X1's name, phone, address and pay_time, so that the two can be merged, but names its
    // goods in 品名 and 数量 where X1 has only its contents text.
    qlktest::Execute(
        folder_.OrderDb(),
        "insert into shou (订单号,tid,orderno,ordercount,gid,statu,name,姓名,电话,地址,品名,数量,pay_time) "
        "select 'O1','O1',1,1,0,'等待发货','张三','张三','13800000000','浙江省杭州市西湖区文三路1号',"
        "'袜子',1,pay_time from shou where 订单号='X1'");
    Form1->SpeedButton22Click(Form1->SpeedButton22);
    Form1->N27Click(nullptr);
    ASSERT_NE(Form1->MergeThread, nullptr);
    // The merge runs on its own thread; the rows may be read only after it has ended.
    Form1->MergeThread->WaitFor();
    const Rows merged = Orders("订单号,tid,orderno,ordercount,gid,内件信息");
    // Both orders now share tid X1 and a count of 2, and X1 holds the label text for both. Each
    // goods line is name, two spaces, "*" and quantity; X1 has no quantity, so nothing follows its
    // star.
    ASSERT_EQ(merged, (Rows{{"X1", "X1", "1", "2", "0", "衣服*1  *\r\n袜子  *1"}, {"O1", "X1", "2", "2", "3", ""}}));

    Form1->SpeedButton22Click(Form1->SpeedButton22);
    program_.Dialogs().AnswerMessage(IDNO);
    // The line still says only "衣服*1". Storing that over the merged text would drop 袜子 from the
    // label, so the rows must equal those before the import.
    Import(archive);
    EXPECT_EQ(Orders("订单号,tid,orderno,ordercount,gid,内件信息"), merged);
}

TEST_F(ExchangeFile, EveryFailureEndsWithItsMessageAndNothingImported) {
    const std::string text = Line("E1", "张三") + "\r\n";
    const fs::path linkParts = work_.Path() / "link.parts";
    fs::create_directories(linkParts);
    fs::create_symlink("/etc/passwd", linkParts / "bookmd.det");
    const std::string link = (work_.Path() / "link.de").string();
    // -snl makes 7-Zip store the link itself; without it the archive would hold an ordinary file
    // with the target's contents.
    qlk::os::RunningProgram made({.program = "7zz",
                                  .arguments = {"a", "-t7z", "-snl", "--", link, "bookmd.det"},
                                  .workingDir = linkParts.string()});
    made.Wait();
    ASSERT_TRUE(made.Succeeded()) << made.Output();
    const std::string foreign = (work_.Path() / "foreign.de").string();
    std::ofstream(foreign) << "not an archive";
    // A member one byte past the limit packs to a few kilobytes.
    const fs::path bigParts = work_.Path() / "big.parts";
    fs::create_directories(bigParts);
    std::ofstream(bigParts / "bookmd.det").close();
    // Growing an empty file fills it with zeros, which is why it packs so small.
    fs::resize_file(bigParts / "bookmd.det", qlk::exchange::kExchangeFileLimit + 1);
    const std::string big = (work_.Path() / "big.de").string();
    qlk::os::RunningProgram packed({.program = "7zz",
                                    .arguments = {"a", "-t7z", "-p4718", "-mx1", "--", big, "bookmd.det"},
                                    .workingDir = bigParts.string()});
    packed.Wait();
    ASSERT_TRUE(packed.Succeeded()) << packed.Output();
    const char* const tooBig = "加密订单文件big.de解压后超过64MB，无法导入！请确认文件是否正确。";
    // Cut off in the copy, as a download or a full disk leaves it.
    const std::string whole = Exchange("whole.de", text);
    const std::string cut = (work_.Path() / "cut.de").string();
    fs::copy_file(whole, cut);
    // A 7z archive has its signature at the start and its directory at the end. Half the file
    // therefore still looks like 7z but can't be listed, which must be told apart from a wrong
    // password.
    fs::resize_file(cut, fs::file_size(whole) / 2);
    // A gzip file whose trailer states 100 bytes for a member past the limit.
    const fs::path gzipParts = work_.Path() / "gzip.parts";
    fs::create_directories(gzipParts);
    std::ofstream(gzipParts / "bookmd.det").close();
    fs::resize_file(gzipParts / "bookmd.det", qlk::exchange::kExchangeFileLimit + (1 << 20));
    const std::string gzip = (work_.Path() / "gzip.de").string();
    qlk::os::RunningProgram zipped({.program = "7zz",
                                    .arguments = {"a", "-tgzip", "-mx1", "--", gzip, "bookmd.det"},
                                    .workingDir = gzipParts.string()});
    zipped.Wait();
    ASSERT_TRUE(zipped.Succeeded()) << zipped.Output();
    {
        // Opened for reading and writing, because opening for writing alone would empty the file.
        std::fstream patch(gzip, std::ios::in | std::ios::out | std::ios::binary);
        patch.seekp(-4, std::ios::end);
        // A gzip file ends in its unpacked size as four bytes, lowest first, so 0x64 and three
        // zeros say 100. The length is given because the text would otherwise end at its first
        // zero byte.
        patch.write("\x64\0\0\0", 4);
    }
    // bookmd.det that is no file of its own: a hard link to another member, devices, a FIFO.
    auto special = [&](const std::string& name, const std::vector<TarMember>& members) {
        const std::string archive = (work_.Path() / name).string();
        std::ofstream(archive, std::ios::binary) << TarArchive(members);
        return archive;
    };
    // TarArchive stores bytes as they are, so the text is converted to GBK here, as Archive does
    // for its own members.
    const std::string orders = qlk::gbk::FromUtf8(text);
    // An archiver that lists what it is told and notes any extraction.
    const fs::path extracted = work_.Path() / "extracted";
    // The first argument "l" asks for a listing; a call with another command leaves the marker
    // file, which must not exist after a case. This covers sizes that must be refused from the
    // listing alone: 40000000 twice is past the 64 MB limit, and 18446744073709551615 plus 2 would
    // wrap to 1 in 64 bits.
    auto listing = [&](const std::string& members) {
        return "if [ \"$1\" = l ]; then printf -- '----------\\n" + members + "'; else touch '" + extracted.string() +
               "'; fi";
    };
    // An archiver that lists bookmd.det of `size` and writes 100 MB of it.
    auto writingPastTheLimit = [](const std::string& size) {
        return "for a; do case \"$a\" in -o*) out=\"${a#-o}\" ;; esac; done\n"
               "if [ \"$1\" = l ]; then printf -- '----------\\nPath = bookmd.det\\nSize = " +
               size + "\\n'; else\nhead -c 100000000 /dev/zero > \"$out/bookmd.det\"; exec sleep 5; fi";
    };
    struct Case {
        const char* what;
        std::string archive;
        const char* message;
        std::string archiver = {};  // a stand-in's script, kept by the cases after it
        bool outlivesTheTimeOut = false;
        const char* timeout = "1";
    } cases[] = {
        {"cut short", cut, "文件无法打开：加密订单文件已损坏或不完整，请重新获取文件！"},
        {"wrong password", Exchange("wrong.de", text, {"-p1234"}), "文件无法打开：密码错误或不是加密订单文件！"},
        {"hidden headers, wrong password", Exchange("wronghidden.de", text, {"-p1234", "-mhe=on"}),
         "文件无法打开：密码错误或不是加密订单文件！"},
        {"not an archive", foreign, "文件无法打开：密码错误或不是加密订单文件！"},
        {"no bookmd.det", Archive("none.de", {{"other.det", text}}), "加密订单文件中没有订单数据！"},
        {"a link named bookmd.det", link, "加密订单文件中的订单数据无法读取！"},
        {"a hard link named bookmd.det",
         special("hard.de", {{"other.det", '0', "", orders}, {"bookmd.det", '1', "other.det"}}),
         "加密订单文件中的订单数据无法读取！"},
        {"a FIFO named bookmd.det", special("fifo.de", {{"bookmd.det", '6'}}), "加密订单文件中的订单数据无法读取！"},
        {"a character device named bookmd.det", special("char.de", {{"bookmd.det", '3'}}),
         "加密订单文件中的订单数据无法读取！"},
        {"a block device named bookmd.det", special("block.de", {{"bookmd.det", '4'}}),
         "加密订单文件中的订单数据无法读取！"},
        {"unpacks past the limit", big, tooBig},
        {"archiver exits 1", foreign, "加密订单文件解压失败（代码1），请确认文件完整后重试！", "exit 1"},
        {"archiver hangs", foreign, "解压超时未完成，已停止，请确认文件是加密订单文件后重试！", "exec sleep 30", true},
        {"members past the limit together", big, tooBig,
         listing("Path = bookmd.det\\nSize = 40000000\\n\\nPath = x\\nSize = 40000000\\n")},
        // A member of unknown size is taken out within the bound, as one that states a small size.
        {"a member of unknown size", big, tooBig, writingPastTheLimit(""), false, "60"},
        {"members whose sizes wrap around together", big, tooBig,
         listing("Path = bookmd.det\\nSize = 18446744073709551615\\n\\nPath = x\\nSize = 2\\n")},
        {"writes past the limit what it lists as small", big, tooBig, writingPastTheLimit("100"), false, "60"},
        // A listing past its bound, as of an archive of some 27,000 members.
        {"a listing too long to read whole", big, "加密订单文件big.de中的文件太多，无法导入！请确认文件是否正确。",
         "if [ \"$1\" = l ]; then printf -- '----------\\n'; yes 'Path = a/b.txt\nSize = 3\n' | head -c 5000000; "
         "else touch '" +
             extracted.string() + "'; fi",
         false, "60"},
        // The real archiver: an archive that states a small size is taken out within the bound.
        {"a gzip file stating a small size", gzip, "加密订单文件gzip.de解压后超过64MB，无法导入！请确认文件是否正确。",
         "exec 7zz \"$@\"", false, "60"},
    };
    for (const Case& c : cases) {
        if (!c.archiver.empty()) UseArchiver(c.archiver, c.timeout);
        // The second of the time-out passes on the clock the run is measured with, not in waiting.
        std::optional<qlktest::FakeTicks> clock;
        // Set up before the import starts, so that the run's start and its time-out are measured
        // on the same clock.
        if (c.outlivesTheTimeOut) clock.emplace();
        program_.Dialogs().AnswerMessage();
        Import(c.archive, [&clock] {
            // 1000 milliseconds use up the one-second time-out at once, although the script would
            // sleep for 30 seconds.
            if (clock) clock->Advance(1000);
        });
        // The last message is compared, since those of the earlier cases are still in the list.
        EXPECT_EQ(program_.Dialogs().Messages().back().text, c.message) << c.what;
        EXPECT_EQ(Orders("count(*)"), (Rows{{"0"}})) << c.what;
        EXPECT_FALSE(fs::exists(extracted)) << c.what;
    }
}

// 取消 on the busy window while the archiver works ends the archiver and the import: nothing is
// stored or shown, and the dialog takes a new import.
TEST_F(ExchangeFile, ACancelEndsTheArchiverAndTheImport) {
    const qlktest::StalledProgram stalled(work_.Path() / "archiver.pid");
    // The time-out of 120 seconds is far longer than the test needs, so it is the cancel that ends
    // the archiver.
    UseArchiver(stalled.Script(), "120");
    Form18->RadioButton3->SetChecked(true);
    Form18->Edit2->SetText(Exchange("orders.de", Line("E1", "张三") + "\r\n"));
    // The import is started by hand here, because Import would wait for it to end by itself.
    Form18->SpeedButton6->Click();
    ASSERT_TRUE(Form3->Visible());
    ASSERT_TRUE(Form3->Button2->Visible());
    EXPECT_EQ(Form3->Button2->Caption(), "取消");
    // Waiting also calls the timer's handler, so the import keeps moving until the archiver is
    // really running; cancelling earlier would leave no process to end.
    EXPECT_TRUE(stalled.WaitUntilRunning([] { Form18->Timer1Timer(Form18->Timer1); }));
    Form3->Button2->Click();
    // No timer call follows the click, so the click itself has to close the window, stop the timer
    // and end the import.
    EXPECT_FALSE(Form3->Visible());
    EXPECT_FALSE(Form18->Timer1->Enabled());
    EXPECT_FALSE(Form18->ImportRunning());
    EXPECT_TRUE(Form18->SpeedButton6->Enabled());
    EXPECT_TRUE(program_.Dialogs().MessageTexts().empty());
    EXPECT_EQ(Orders("count(*)"), (Rows{{"0"}}));
    // The forms could look finished while the process lives on, so the archiver's own end is
    // checked separately.
    EXPECT_TRUE(stalled.Ended()) << "the archiver still runs";
}

}  // namespace
