// Waybill rules called without the program: the recovery of numbers an ended program left, the
// link gateway's message body, and plain numbers written into their orders.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/domain/SchemaCheck.h"
#include "core/domain/ServerLink.h"
#include "platform/data/ADO.h"
#include "platform/text/Gbk.h"
#include "platform/os/Files.h"
#include "support/FileFaults.h"
#include "support/ProgramFolder.h"
#include "support/StartedProgram.h"
#include "support/SqliteProbe.h"
#include "waybill/domain/CancelNumbers.h"
#include "waybill/domain/LinkGateway.h"
#include "waybill/domain/NumberRecovery.h"
#include "waybill/domain/NumberStore.h"
#include "waybill/domain/PlainNumbers.h"

// A named namespace: the test programs are built as one unit, and its names stay here.
namespace waybillrulestest {

using namespace qlk::waybill;

class WaybillRules : public ::testing::Test {
protected:
    void SetUp() override {
        qlktest::Execute(folder_.OrderDb(),
                         "insert into shou (tid,订单号,gid,姓名,省,城市,区,详细地址) values "
                         "('R1','R1',1,'李四','浙江省','杭州市','西湖区','文三路1号'),"
                         "('R2','R2',1,'王五','浙江省','杭州市','西湖区','文三路2号')");
        db_.SetConnectionString(folder_.OrderDb().string());
        db_.Open();
    }
    long long IdOf(const std::string& tradeNo) {
        return std::stoll(
            qlktest::Query(folder_.OrderDb(), "select id from shou where 订单号=?", {tradeNo}).at(0).at(0));
    }
    std::string Column(const std::string& tradeNo, const std::string& column) {
        return qlktest::Query(folder_.OrderDb(), "select coalesce(" + column + ",'') from shou where 订单号=?",
                              {tradeNo})
            .at(0)
            .at(0);
    }
    // A journal file that a program left behind when it ended, holding `number` for order R1.
    void LeaveJournal(const std::string& number) {
        NumberJournalFile journal(folder_.Path(), "ended-station");
        journal.Append({.orderId = IdOf("R1"),
                        .tradeNo = "R1",
                        .provider = 1,
                        .templateName = "圆通快递",
                        .number = number,
                        .time = "2026-12-14 10:00:00"});
    }
    bool JournalLeft() {
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
            if (entry.path().filename().string().rfind("waybill-ended-station", 0) == 0) return true;
        return false;
    }
    qlktest::ProgramFolder folder_;
    TADOConnection db_;
    qlk::core::ServerLink link_;
};

TEST_F(WaybillRules, ANumberAnEndedProgramLeftGoesIntoItsOrder) {
    LeaveJournal("YT700000001");
    const RecoveryReport report = RecoverNumbers(db_, link_, folder_.Path().string() + "/");
    EXPECT_EQ(report.writtenBack, 1);
    EXPECT_TRUE(report.kept.empty());
    EXPECT_EQ(Column("R1", "快递单号"), "YT700000001");
    EXPECT_EQ(Column("R2", "快递单号"), "");
    EXPECT_FALSE(JournalLeft());
}

// A number left in a journal that another order holds meanwhile stays in the journal, the order
// that holds it named: one number serves one parcel, whether stored at once or at a later start.
TEST_F(WaybillRules, ANumberLeftInAJournalThatAnotherOrderHoldsIsKept) {
    qlktest::Execute(folder_.OrderDb(), "update shou set 快递单号='YT700000001' where 订单号='R2'");
    LeaveJournal("YT700000001");
    const RecoveryReport report = RecoverNumbers(db_, link_, folder_.Path().string() + "/");
    EXPECT_EQ(report.writtenBack, 0);
    ASSERT_EQ(report.kept.size(), 1u);
    EXPECT_EQ(KeptText(report.kept.front()), "此单号已用于订单R2，同一单号不能用于两个订单");
    EXPECT_EQ(Column("R1", "快递单号"), "");
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select number, state from waybill_journal"),
              (qlktest::Rows{{"YT700000001", "duplicate"}}));
}

// The updater adds the journal table; until then nothing is taken from the files.
TEST_F(WaybillRules, AnOrderFileWithoutTheJournalTableRaisesAndTakesNothing) {
    LeaveJournal("YT700000002");
    qlktest::Execute(folder_.OrderDb(), "drop table waybill_claim");
    EXPECT_THROW(RecoverNumbers(db_, link_, folder_.Path().string() + "/"), qlk::core::ESchemaMissing);
    EXPECT_EQ(Column("R1", "快递单号"), "");
    EXPECT_TRUE(JournalLeft());
}

// The numbers the journal file holds, as a recovery reads them, and those it keeps in memory.
std::vector<std::string> JournalNumbers(const NumberJournalFile& journal) {
    std::vector<std::string> numbers;
    for (const IssuedNumber& n : journal.Entries()) numbers.push_back(n.number);
    return numbers;
}

// Another program's recovery takes a program's fresh journal between the program's open of it and
// its lock: it holds the file, then removes it. The program locks the file its name holds after
// that, and its numbers go there, out of the recovery's reach, where a later start finds them.
TEST_F(WaybillRules, AJournalAnotherRecoveryTakesBeforeItIsLockedIsOpenedAgain) {
    const std::filesystem::path path = folder_.File("waybill-starting.jnl");
    const int taken = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(taken, 0);
    ASSERT_EQ(::flock(taken, LOCK_EX | LOCK_NB), 0);
    std::thread recovery([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::filesystem::remove(path);
        ::close(taken);
    });
    {
        NumberJournalFile journal(folder_.Path(), "starting");
        recovery.join();
        journal.Append({.orderId = IdOf("R1"), .tradeNo = "R1", .provider = 1, .number = "YT700000009"});
        int calls = 0;
        EXPECT_EQ(NumberJournalFile::TakeOrphans(folder_.Path(), [&](const auto&) { ++calls; }), 0);
        EXPECT_EQ(calls, 0) << "a live journal was taken";
        ASSERT_TRUE(std::filesystem::exists(path)) << "the journal writes into a file without a name";
    }
    std::vector<std::string> found;
    NumberJournalFile::TakeOrphans(folder_.Path(), [&](const std::vector<IssuedNumber>& entries) {
        for (const IssuedNumber& n : entries) found.push_back(n.number);
    });
    EXPECT_EQ(found, std::vector<std::string>{"YT700000009"});
}

// A journal file the program cannot tell its program's is another program's, which may still be
// numbering: one it cannot open (another user's), or one with numbers that is not the file its
// program locked (a copy a sync or restore tool renamed over it). The start keeps them and asks,
// 否 its default, at every start; 是 takes the numbers of one it can read into their orders.
TEST(NumberJournals, OneThatCannotBeToldItsProgramsIsKeptUntilTheSellerSaysItEnded) {
    qlktest::ProgramFolder folder;
    qlktest::Execute(folder.OrderDb(), "insert into shou (tid,订单号,gid,姓名) values ('R1','R1',1,'李四')");
    const long long order = std::stoll(qlktest::Query(folder.OrderDb(), "select id from shou")[0][0]);
    const std::filesystem::path unreadable = folder.File("waybill-another-user.jnl");
    std::ofstream(unreadable) << "1\tR9\t1\t圆通快递\tYT700000009\t2026-12-14 10:00:00\t\t0\n";
    ::chmod(unreadable.c_str(), 0);
    const std::filesystem::path copied = folder.File("waybill-copied.jnl");
    {
        // A program that holds its journal with a number for R1; a copy is renamed over the file.
        NumberJournalFile journal(folder.Path(), "copied");
        journal.Append({.orderId = order,
                        .tradeNo = "R1",
                        .provider = 1,
                        .templateName = "圆通快递",
                        .number = "YT700000001",
                        .time = "2026-12-14 10:00:00"});
        std::filesystem::copy_file(copied, copied.string() + ".sync");
        std::filesystem::rename(copied.string() + ".sync", copied);
    }
    const qlktest::OwnPermissionsOnly asAnotherUser;
    for (const int answer : {IDNO, IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "是" : "否");
        qlktest::StartAnsweringItsQuestion(folder, answer, NumbersPerhapsInUseQuestion({.journalsPerhapsInUse = 1}));
        EXPECT_TRUE(std::filesystem::exists(unreadable)) << "it cannot be read";
        EXPECT_EQ(std::filesystem::exists(copied), answer == IDNO);
        EXPECT_EQ(qlktest::Query(folder.OrderDb(), "select coalesce(快递单号,'') from shou")[0][0],
                  answer == IDNO ? "" : "YT700000001");
    }
}

// Another user's program that shares the folder tells a journal's lock and reads its numbers: the
// file can be read by all, whatever the umask of its program, and the numbers of one left by an
// ended program go into their orders.
TEST_F(WaybillRules, AJournalIsReadByAnotherUsersProgramWhateverTheUmask) {
    const mode_t umask = ::umask(077);
    const std::filesystem::path path = folder_.File("waybill-another-user.jnl");
    {
        NumberJournalFile journal(folder_.Path(), "another-user");
        journal.Append({.orderId = IdOf("R1"), .tradeNo = "R1", .provider = 1, .number = "YT700000001"});
        ::umask(umask);
        struct stat file {};
        ASSERT_EQ(::stat(path.c_str(), &file), 0);
        EXPECT_EQ(file.st_mode & 0777, 0644);
    }
    ::umask(umask);
    ASSERT_EQ(::chown(path.c_str(), 1000, 1000), 0);
    const qlktest::OwnPermissionsOnly asAnotherUser;
    const RecoveryReport report = RecoverNumbers(db_, link_, folder_.Path().string() + "/");
    EXPECT_EQ(report.journalsPerhapsInUse, 0);
    EXPECT_EQ(Column("R1", "快递单号"), "YT700000001");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A disk that fills while a number's line is written: the part written is cut back, the number
// stays among the entries, and once there is room it is written before the next one, each on a
// line of its own. The first line after the journal was emptied is no exception.
TEST_F(WaybillRules, ALineTheDiskCutsOffIsCutBackAndItsNumberWrittenOnceThereIsRoom) {
    NumberJournalFile journal(folder_.Path(), "full-disk");
    auto issued = [this](const char* number) {
        return IssuedNumber{.orderId = IdOf("R1"),
                            .tradeNo = "R1",
                            .provider = 1,
                            .templateName = "圆通快递",
                            .number = number,
                            .time = "2026-12-14 10:00:00"};
    };
    journal.Append(issued("YT1"));
    journal.Clear();
    {
        qlktest::FileSizeLimit full(20);  // room for a part of a line
        EXPECT_THROW(journal.Append(issued("YT2")), qlk::os::EDiskFull);
        EXPECT_EQ(std::filesystem::file_size(folder_.File("waybill-full-disk.jnl")), 0u) << "the part was cut back";
        EXPECT_THROW(journal.Reserve(issued("")), qlk::os::EDiskFull) << "no request goes out meanwhile";
    }
    EXPECT_EQ(JournalNumbers(journal), std::vector<std::string>{"YT2"});
    EXPECT_FALSE(journal.Empty());
    journal.Append(issued("YT3"));
    EXPECT_EQ(JournalNumbers(journal), (std::vector<std::string>{"YT2", "YT3"}));

    // The room taken before a request holds its number though the disk filled up meanwhile.
    journal.Reserve(issued(""));
    {
        qlktest::FileSizeLimit full(std::filesystem::file_size(folder_.File("waybill-full-disk.jnl")));
        journal.Append(issued("YT4"));
    }
    EXPECT_EQ(JournalNumbers(journal), (std::vector<std::string>{"YT2", "YT3", "YT4"}));
    NumberStore store(db_, "full-disk", [] { return Now(); });
    RecoverIssuedNumbers(store, &journal, folder_.Path());
    EXPECT_EQ(Column("R1", "快递单号"), "YT2");
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select number, state from waybill_journal order by number"),
              (qlktest::Rows{{"YT3", "numbered"}, {"YT4", "numbered"}}));
}

// A parcel family's parent goes back after its parcels when the last parcel's serial matches the
// count; other templates give back what the order holds.
TEST(CancelledNumbers, EachNumberAndAFamilysParentGoBack) {
    using Numbers = std::vector<std::string>;
    const struct {
        const char* text;
        const char* templateId;
        Numbers expected;
    } cases[] = {
        {"YT1", "yto", {"YT1"}},
        {"  YT1  YT2 ", "yto", {"YT1", "YT2"}},
        {"KY90001 KY90002", "zkycn", {"KY90001", "KY90002", "KY9"}},
        {"KY90001 KY90002", "zky01", {"KY90001", "KY90002", "KY9"}},
        {"KY90001 KY90003", "zkycn", {"KY90001", "KY90003"}},  // the serial does not match the count
        {"KY90001 KY90002", "kycn", {"KY90001", "KY90002"}},   // the name must not start the id
        {"0001", "zkycn", {"0001"}},                           // no parent before the serial
        {"", "zkycn", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(NumbersToCancel(c.text, c.templateId), c.expected) << c.text;
}

// The provider id and the content travel as GBK and the digest is taken over those very bytes.
TEST(LinkGatewayMessage, TravelsAsGbkSignedOverTheBytesSent) {
    std::vector<std::string> signedOver;
    const LinkDigest digest = [&](const std::string& provider, const std::string& content, const std::string& type) {
        signedOver = {provider, content, type};
        return std::string("SIG==");
    };
    const std::string content = R"({"cpCode":"YTO","name":"张三"})";
    const std::string body = LinkGatewayBody(digest, "菜鸟商家", content, "TMS_WAYBILL_GET");
    const std::string provider = qlk::gbk::FromUtf8("菜鸟商家");
    const std::string contentBytes = qlk::gbk::FromUtf8(content);
    EXPECT_EQ(signedOver, (std::vector<std::string>{provider, contentBytes, "TMS_WAYBILL_GET"}));
    EXPECT_EQ(body, "logistic_provider_id=" + provider +
                        "&msg_type=TMS_WAYBILL_GET&logistics_interface=" + contentBytes + "&data_digest=SIG==");
}

TEST_F(WaybillRules, PlainNumbersGoIntoTheirOrdersWithTheTemplatesCourier) {
    WritePlainNumbers(db_, {{Variant(IdOf("R1")), "P00000010"}, {Variant(IdOf("R2")), "P00000011"}},
                      Variant("中通普通面单"), Variant("ZTO"));
    for (const auto& [order, number] : {std::pair{"R1", "P00000010"}, std::pair{"R2", "P00000011"}}) {
        EXPECT_EQ(Column(order, "快递单号"), number);
        EXPECT_EQ(Column(order, "快递"), "中通普通面单");
        EXPECT_EQ(Column(order, "cpcode"), "ZTO");
    }
}

// All or none: an order file that refuses one write keeps none of them.
TEST_F(WaybillRules, PlainNumbersAreWrittenAllOrNone) {
    qlktest::Execute(folder_.OrderDb(),
                     "create trigger refuse_r2 before update on shou when new.订单号='R2' "
                     "begin select raise(abort, 'refused'); end");
    EXPECT_ANY_THROW(WritePlainNumbers(db_, {{Variant(IdOf("R1")), "P1"}, {Variant(IdOf("R2")), "P2"}},
                                       Variant("中通普通面单"), Variant("ZTO")));
    EXPECT_EQ(Column("R1", "快递单号"), "");
}

}  // namespace waybillrulestest
