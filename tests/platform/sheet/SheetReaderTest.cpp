// The sheet reader: workbooks old and new and delimited text opened by their content, cells as
// text (numbers, dates, formulas' values, shared and inline strings), and the files it refuses.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "platform/os/AddressSanitizer.h"
#include "platform/sheet/FilePieces.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/SheetWriter.h"
#include "platform/sheet/XlsChannel.h"
#include "platform/text/Gbk.h"
#include "platform/text/PackageManifest.h"
#include "platform/text/SysUtils.h"
#include "support/Encoded.h"
#include "support/ProgramFolder.h"
#include "support/StalledProgram.h"
#include "support/XlsxParts.h"
#include "SheetFiles.h"
#include "XlsFile.h"

namespace {

using qlk::sheet::OpenSheet;
using qlk::sheet::Sheet;
using qlk::sheet::SheetError;
using Kind = SheetError::Kind;
using Limit = SheetError::Limit;

std::string Repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// Why the file was refused; a failure of the test when it was read.
SheetError RefusalOf(const std::string& path, const qlk::sheet::SheetLimits& limits = {}) {
    try {
        OpenSheet(path, limits);
    } catch (const SheetError& e) {
        return e;
    }
    ADD_FAILURE() << path << " was read";
    return SheetError(Kind::Unknown, "read");
}

const std::filesystem::path& kFixtures = qlktest::kSheetFixtures;

class SheetReader : public qlktest::SheetFiles {};

TEST_F(SheetReader, OldBinaryWorkbook) {
    // Made by fixtures/make_orders_xls.py.
    const Sheet sheet = OpenSheet((kFixtures / "orders.xls").string());
    EXPECT_EQ(sheet.Cell(1, 1), "店铺订单导出");
    EXPECT_EQ(sheet.Cell(2, 3), "收货地址");
    EXPECT_EQ(sheet.Cell(3, 1), "1234567890123456789");
    EXPECT_EQ(sheet.Cell(3, 4), "2");
    EXPECT_EQ(sheet.Cell(3, 5), "39.9");
    EXPECT_EQ(sheet.Cell(3, 6), "2024-01-05 10:20:30");
    EXPECT_EQ(sheet.Cell(3, 7), "2024-01-06");
    EXPECT_EQ(sheet.Cell(4, 5), "100");
    EXPECT_EQ(sheet.Cell(4, 6), "");
    EXPECT_EQ(sheet.Cell(9, 9), "");
}

// Old workbooks are read by the reader program as a child process; its cells come back as they
// stood in the file.
TEST_F(SheetReader, OldWorkbookBuiltInTheTest) {
    qlktest::XlsWorkbook book;
    book.strings = {qlktest::BiffString("hello"), qlktest::BiffString("world")};
    book.rows = 3;
    book.columns = 3;
    book.cells = qlktest::XlsWorkbook::Number(0, 0, 42.5) + qlktest::XlsWorkbook::SharedText(0, 1, 1) +
                 qlktest::XlsWorkbook::Label(2, 2, qlktest::BiffString("label")) +
                 qlktest::XlsWorkbook::Number(1, 0, 123456789012345);
    // Whatever its name says.
    const Sheet sheet = OpenSheet(Write("book.csv", book.Bytes()));
    EXPECT_EQ(sheet.Cell(1, 1), "42.5");
    EXPECT_EQ(sheet.Cell(1, 2), "world");
    EXPECT_EQ(sheet.Cell(2, 1), "123456789012345");
    EXPECT_EQ(sheet.Cell(3, 3), "label");
    EXPECT_EQ(sheet.RowCount(), 3);
}

// Cells are charged for what they hold, not for the rectangle between them: two cells at the far
// corners of an old worksheet are two cells, and a sheet of more than its budget holds is refused
// at the budget: its texts' bytes where texts or one shared text in many cells fill it, the cells'
// room where many short numbers do.
TEST_F(SheetReader, AnOldWorkbookIsRefusedAtTheCellsBudgetByWhatItsCellsHold) {
    using qlktest::XlsWorkbook;
    qlk::sheet::SheetLimits small;
    small.heldBytes = 1 << 20;
    small.roomBytes = 256 << 10;
    XlsWorkbook corners;
    corners.rows = 65536;
    corners.columns = 256;
    corners.cells = XlsWorkbook::Number(0, 0, 1) + XlsWorkbook::Number(65535, 255, 2);
    const Sheet sheet = OpenSheet(Write("far.xls", corners.Bytes()), small);
    EXPECT_EQ(sheet.Cell(1, 1), "1");
    EXPECT_EQ(sheet.Cell(65536, 256), "2");

    XlsWorkbook numbers, texts, shared;
    for (int i = 0; i < 30000; ++i)
        numbers.cells += XlsWorkbook::Number(static_cast<std::uint16_t>(i / 100), i % 100, i + 0.5);
    for (int i = 0; i < 6000; ++i)
        texts.cells += XlsWorkbook::Label(static_cast<std::uint16_t>(i), 0, qlktest::BiffString(std::string(200, 'x')));
    // A string table of 5,000 strings of 250 characters, each record of it under a record's 8 KB.
    std::string table = qlktest::Fields({{5000, 4}, {5000, 4}});
    for (int i = 0; i < 5000; ++i) {
        table += qlktest::BiffString(std::string(250, 'y'));
        if (i % 30 == 29) {
            shared.stringTable += qlktest::BiffRecord(shared.stringTable.empty() ? 0x00FC : 0x003C, table);
            table.clear();
        }
    }
    shared.stringTable += qlktest::BiffRecord(0x003C, table);
    // One string of 8,000 characters in 300 cells: held once, but stored for each of them.
    XlsWorkbook reused;
    reused.stringTable =
        qlktest::BiffRecord(0x00FC, qlktest::Fields({{300, 4}, {1, 4}}) + qlktest::BiffString(std::string(8000, 'z')));
    for (int i = 0; i < 300; ++i) reused.cells += XlsWorkbook::SharedText(static_cast<std::uint16_t>(i), 0, 0);
    for (const auto& [book, limit, bound] :
         {std::tuple{&numbers, Limit::Cells, small.roomBytes / qlk::sheet::kCellRoom},
          std::tuple{&texts, Limit::HeldBytes, small.heldBytes}, std::tuple{&shared, Limit::HeldBytes, small.heldBytes},
          std::tuple{&reused, Limit::HeldBytes, small.heldBytes}}) {
        try {
            OpenSheet(Write("full.xls", book->Bytes()), small);
            ADD_FAILURE() << "a sheet past the budget was read";
        } catch (const SheetError& e) {
            EXPECT_EQ(e.kind(), Kind::TooLarge) << e.what();
            EXPECT_EQ(e.limit(), limit) << e.what();
            EXPECT_EQ(e.bound(), bound) << e.what();
        }
    }
}

// Whatever the reader program does, crash, flood its output or write nonsense, the program that
// asked learns the file cannot be read and goes on; a reader program that is missing or cannot
// run is told apart from a fault of the file.
TEST_F(SheetReader, AFaultOfTheOldWorkbookReaderEndsOnlyItsOwnProcess) {
    const std::string built = qlk::sheet::XlsReaderProgram();
    struct Restore {
        std::string program;
        ~Restore() { qlk::sheet::SetXlsReaderProgram(program); }
    } restore{built};
    qlktest::XlsWorkbook book;
    const std::string path = Write("book.xls", book.Bytes());
    auto reader = [&](const std::string& name, const std::string& script) {
        const std::string file = Write(name, "#!/bin/sh\n" + script + "\n");
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return file;
    };
    qlk::sheet::SheetLimits small;
    small.heldBytes = 1 << 20;
    struct Case {
        std::string program;
        Kind kind;
        Limit limit = Limit::None;
    } cases[] = {
        {reader("crash.sh", "kill -SEGV $$"), Kind::Damaged},
        {reader("abort.sh", "printf 'T\\0\\0\\0\\0\\0\\0\\0\\0\\1\\0\\0\\0x'; kill -ABRT $$"), Kind::Damaged},
        {reader("flood.sh", "exec yes T"), Kind::TooLarge, Limit::HeldBytes},
        {reader("nonsense.sh", "printf 'T\\0\\0\\0\\0\\0\\0\\0\\0\\377\\377\\377\\377x'"), Kind::Damaged},
        {reader("unfinished.sh", "printf 'T\\0\\0\\0\\0\\0\\0\\0\\0\\1\\0\\0\\0x'"), Kind::Damaged},
        {reader("unknown.sh", "printf 'Q'"), Kind::Damaged},
        {folder_.File("missing").string(), Kind::ReaderBroken},
        {Write("not-a-program", "plain text"), Kind::ReaderBroken},
        {reader("no-library.sh", "echo 'qlkxls: error while loading shared libraries'; exit 127"), Kind::ReaderBroken},
    };
    for (const Case& c : cases) {
        qlk::sheet::SetXlsReaderProgram(c.program);
        try {
            OpenSheet(path, small);
            ADD_FAILURE() << c.program << ": cells were read";
        } catch (const SheetError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.program << ": " << e.what();
            EXPECT_EQ(e.limit(), c.limit) << c.program << ": " << e.what();
        }
    }
    // A well-formed answer is taken.
    qlk::sheet::SetXlsReaderProgram(reader("answer.sh", "printf 'T\\1\\0\\0\\0\\2\\0\\0\\0\\2\\0\\0\\0okD'"));
    EXPECT_EQ(OpenSheet(path).Cell(2, 3), "ok");
}

// A cancel stops the reading of each kind of file; a stalled .xls reader program is ended at once.
TEST_F(SheetReader, ACancelStopsTheReading) {
    std::atomic<bool> cancel{true};
    qlk::sheet::SheetLimits limits;
    limits.cancel = &cancel;
    qlktest::XlsxWorkbook workbook;
    workbook.sheets = {"<row><c><v>1</v></c></row>"};
    workbook.Write(folder_.File("book.xlsx"));
    for (const std::string& path :
         {folder_.File("book.xlsx").string(), Write("page.xls", "<table><tr><td>1</td></tr></table>"),
          Write("text.csv", "a,b\n1,2\n"), Write("old.xls", qlktest::XlsWorkbook{}.Bytes())})
        EXPECT_EQ(RefusalOf(path, limits).kind(), Kind::Cancelled) << path;

    const qlktest::StalledProgram stalled(folder_.File("reader.pid"));
    const qlktest::XlsReaderForTest reader(stalled.WriteTo(folder_.File("stalled.sh")));
    cancel = false;
    std::optional<SheetError> refusal;
    std::thread reading([&] { refusal = RefusalOf(folder_.File("old.xls").string(), limits); });
    EXPECT_TRUE(stalled.WaitUntilRunning());
    cancel = true;
    reading.join();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->kind(), Kind::Cancelled) << refusal->what();
    EXPECT_TRUE(stalled.Ended()) << "the stalled reader still runs";
}

// A label that claims 65,535 characters in a record that holds two is read as the two, and the
// reader reads nothing outside its buffers for it (valgrind checks).
TEST_F(SheetReader, AnOldWorkbookLabelClaimingMoreThanItsRecordHoldsIsReadWithoutAReadPastIt) {
    if (std::system("valgrind --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "valgrind is not installed";
#ifdef QLK_ADDRESS_SANITIZER
    GTEST_SKIP() << "valgrind cannot run a reader built with AddressSanitizer";
#endif
    const std::string built = qlk::sheet::XlsReaderProgram();
    struct Restore {
        std::string program;
        ~Restore() { qlk::sheet::SetXlsReaderProgram(program); }
    } restore{built};
    const std::string checked = Write(
        "checked.sh", "#!/bin/sh\nexec valgrind -q --log-file=/dev/null --error-exitcode=99 " + built + " \"$@\"\n");
    std::filesystem::permissions(checked, std::filesystem::perms::owner_all);
    qlk::sheet::SetXlsReaderProgram(checked);

    std::string claim;
    qlktest::PutLe(claim, 65535, 2);
    claim += std::string("\1a\0b\0", 5);  // two characters of two bytes
    qlktest::XlsWorkbook label;
    label.cells = qlktest::XlsWorkbook::Label(0, 0, claim);
    EXPECT_EQ(OpenSheet(Write("label.xls", label.Bytes())).Cell(1, 1), "ab");
    // A sound workbook passes the same check.
    qlktest::XlsWorkbook sound;
    sound.cells = qlktest::XlsWorkbook::Label(0, 0, qlktest::BiffString("ab"));
    EXPECT_EQ(OpenSheet(Write("sound.xls", sound.Bytes())).Cell(1, 1), "ab");
}

// Workbooks that office programs wrote (fixtures/make_office_workbooks.py, LibreOffice and, for
// BIFF5, Gnumeric; make_orders_xls.py, xlwt) read as LibreOffice shows them: formulas' last
// results, the active sheet, truth values and errors in the .xlsx road's words, dates of either
// date system as dates, BIFF5 texts in their code page, the stream under any of its names.
TEST_F(SheetReader, OldWorkbooksOfficeProgramsWroteReadAsTheyShowThem) {
    struct Cell {
        int row, column;
        std::string text;
    };
    const std::vector<Cell> activeSecond = {{1, 1, "收货人"}, {1, 2, "数量"}, {2, 1, "张三"}, {2, 2, "2"}};
    struct Case {
        const char* file;
        int rows;
        std::vector<Cell> cells;
    } cases[] = {
        {"orders-formulas.xls",
         4,
         {{1, 8, "实付款"},
          {2, 1, "1234567890123456789"},
          {2, 8, "39.8"},
          {3, 5, "帽子-黑色"},
          {3, 8, "37.5"},
          {4, 8, "100"}}},
        {"active-second.xls", 2, activeSecond},
        {"upper-stream.xls", 2, activeSecond},
        {"book-stream.xls", 2, activeSecond},
        {"results.xls",
         3,
         {{1, 1, "TRUE"},
          {1, 2, "FALSE"},
          {1, 3, "#DIV/0!"},
          {1, 4, "#N/A"},
          {1, 5, "#VALUE!"},
          {1, 6, "#VALUE!"},
          {1, 7, "0"},
          {1, 8, ""},
          {2, 1, "公式文字"},
          {2, 2, Repeated("订单", 3000)},
          {2, 3, "0.75"},
          {2, 4, "2024-03-06"},
          {2, 5, "TRUE"},
          {2, 6, "2024-03-06 10:20:30"},
          {2, 7, "2024-03-06 12:00:00"},
          {3, 1, Repeated("长", 5000)},
          {3, 2, "Zürich"},
          {3, 3, std::string(9000, 'x')},
          {3, 4, "加粗的收货人"}}},
        {"constants.xls",
         2,
         {{1, 1, "TRUE"},
          {1, 2, "FALSE"},
          {2, 1, "#NULL!"},
          {2, 2, "#DIV/0!"},
          {2, 3, "#VALUE!"},
          {2, 4, "#REF!"},
          {2, 5, "#NAME?"},
          {2, 6, "#NUM!"},
          {2, 7, "#N/A"}}},
        {"dates-1904.xls",
         3,
         {{2, 1, "2024-03-06"}, {2, 2, "2024-03-06 10:20:30"}, {2, 3, "1462"}, {3, 1, "2024-03-06"}}},
        {"biff5.xls",
         2,
         {{1, 1, "订单号"},
          {2, 1, "A1001"},
          {2, 3, "浙江省杭州市文三路1号"},
          {2, 4, "2"},
          {2, 5, "39.8"},
          {2, 6, "2024-03-06"},
          {2, 7, "加急件"},
          {2, 8, "加粗的备注"}}},
    };
    for (const Case& c : cases) {
        const Sheet sheet = OpenSheet((kFixtures / c.file).string());
        EXPECT_EQ(sheet.RowCount(), c.rows) << c.file;
        for (const Cell& cell : c.cells)
            EXPECT_EQ(sheet.Cell(cell.row, cell.column), cell.text)
                << c.file << " row " << cell.row << " column " << cell.column;
    }
}

// Old workbooks refused by what they are: saved with a password (also an .xlsx one, which is a
// compound file too), a compound file of another program, and files whose records do not hold
// together.
TEST_F(SheetReader, OldWorkbooksRefusedByKind) {
    using qlktest::BiffRecord;
    using qlktest::Fields;
    using qlktest::XlsWorkbook;
    auto book = [&](const std::string& name, auto change) {
        XlsWorkbook workbook;
        workbook.strings = {qlktest::BiffString("a"), qlktest::BiffString("b")};
        change(workbook);
        return Write(name, workbook.Bytes());
    };
    struct Case {
        std::string path;
        Kind kind;
    } cases[] = {
        {(kFixtures / "encrypted.xls").string(), Kind::Encrypted},
        {book("package.xlsx", [](XlsWorkbook& w) { w.streamName = u"EncryptedPackage"; }), Kind::Encrypted},
        {book("word.xls", [](XlsWorkbook& w) { w.streamName = u"WordDocument"; }), Kind::Unknown},
        {book("missing-string.xls", [](XlsWorkbook& w) { w.cells = XlsWorkbook::SharedText(0, 0, 2); }), Kind::Damaged},
        {book("past-the-end.xls", [](XlsWorkbook& w) { w.cells = BiffRecord(0x0203, "", 60000); }), Kind::Damaged},
        {book("far-sheet.xls", [](XlsWorkbook& w) { w.sheetPosition = 1 << 30; }), Kind::Damaged},
        {book("no-sheet-there.xls", [](XlsWorkbook& w) { w.sheetPosition = 0; }), Kind::Damaged},
        {book("unknown-error.xls", [](XlsWorkbook& w) { w.cells = XlsWorkbook::BoolErr(0, 0, 0x99, true); }),
         Kind::Damaged},
        {book("short-number.xls",
              [](XlsWorkbook& w) {
                  w.cells = BiffRecord(0x0203, Fields({{0, 2}, {0, 2}}));
              }),
         Kind::Damaged},
    };
    for (const Case& c : cases) {
        try {
            OpenSheet(c.path);
            ADD_FAILURE() << c.path << " was read";
        } catch (const SheetError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.path << ": " << e.what();
        }
    }
}

// Records written in the test, the file's counts and lengths believed only as far as the records
// go: numbers in their compressed forms, a formula's text after the records that may stand between,
// a string table that claims a billion strings and changes its characters' width where it goes on
// in a CONTINUE record, dates by built-in and own formats.
TEST_F(SheetReader, OldWorkbookRecordsWrittenInTheTest) {
    using qlktest::BiffRecord;
    using qlktest::Fields;
    using qlktest::XlsWorkbook;
    XlsWorkbook book;
    // Cell formats 16 (an own date format) and 17 (built-in 14, a date).
    book.globals = BiffRecord(0x041E, Fields({{164, 2}}) + qlktest::BiffString("yyyy/m/d")) +
                   BiffRecord(0x00E0, Fields({{0, 2}, {164, 2}, {1, 2}}) + std::string(14, '\0')) +
                   BiffRecord(0x00E0, Fields({{0, 2}, {14, 2}, {1, 2}}) + std::string(14, '\0'));
    std::string cut = Fields({{3, 2}, {0, 1}}) + "ab";  // "ab" and, in the CONTINUE record, a wide "长"
    book.stringTable = BiffRecord(0x00FC, Fields({{9, 4}, {1000000000, 4}}) + qlktest::BiffString("first") + cut) +
                       BiffRecord(0x003C, Fields({{1, 1}, {u'长', 2}}) + qlktest::BiffWideString(u"第三"));
    const std::uint64_t textResult = 0xFFFF000000000000, trueResult = 0xFFFF000000010001;
    book.cells = XlsWorkbook::MulRk(0, 0, {(123u << 2) | 2, (3990u << 2) | 3, 0x3FF00000, 0x3FF00000 | 1}) +
                 XlsWorkbook::Rk(1, 0, static_cast<std::uint32_t>(-5 << 2) | 2) +
                 XlsWorkbook::Formula(1, 1, textResult) + BiffRecord(0x04BC, std::string(10, '\0')) +
                 BiffRecord(0x0207, qlktest::BiffString("ok")) + BiffRecord(0x0207, qlktest::BiffString("alone")) +
                 XlsWorkbook::Formula(1, 2, trueResult) + XlsWorkbook::SharedText(2, 0, 0) +
                 XlsWorkbook::SharedText(2, 1, 1) + XlsWorkbook::SharedText(2, 2, 2) +
                 XlsWorkbook::Number(3, 0, 45357, 16) + XlsWorkbook::Number(3, 1, 45357.25, 17) +
                 XlsWorkbook::Number(3, 2, 45357, 15);
    const Sheet sheet = OpenSheet(Write("records.xls", book.Bytes()));
    const char* expected[][4] = {
        {"123", "39.9", "1", "0.01"},
        {"-5", "ok", "TRUE", ""},
        {"first", "ab长", "第三", ""},
        {"2024-03-06", "2024-03-06 06:00:00", "45357", ""},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(sheet.Cell(r + 1, c + 1), expected[r][c]) << "row " << r + 1 << " column " << c + 1;
    EXPECT_EQ(sheet.RowCount(), 4);
}

// The reader program's records are outside bytes to the program that reads them: each is checked.
TEST(XlsChannel, TheReadersRecordsAreTakenOnlyWhole) {
    using qlk::sheet::xls::ReadChannel;
    auto cell = [](char kind, std::uint32_t row, std::uint32_t column, const std::string& rest) {
        return kind + qlktest::Fields({{row, 4}, {column, 4}}) + rest;
    };
    auto text = [](const std::string& bytes) { return qlktest::Fields({{bytes.size(), 4}}) + bytes; };
    const std::string sound = 'S' + text("甲") + 'S' + text("乙") + cell('L', 0, 0, qlktest::Fields({{1, 4}})) +
                              cell('A', 0, 1, qlktest::Fields({{0x40E625A000000000, 8}, {0, 1}, {0x11, 1}})) +
                              cell('A', 0, 2, qlktest::Fields({{0x40E56EE000000000, 8}, {1, 1}, {0x11, 1}})) +
                              cell('B', 1, 0, "\1") + cell('E', 1, 1, "\x07") + cell('T', 1, 2, text("丙")) +
                              cell('N', 1, 3, qlktest::Fields({{0x4043F33333333333, 8}})) + "D";
    const Sheet sheet = ReadChannel(sound, {});
    EXPECT_EQ(sheet.Cell(1, 1), "乙");
    EXPECT_EQ(sheet.Cell(1, 2), "2024-03-06");
    EXPECT_EQ(sheet.Cell(1, 3), "2024-03-06");
    EXPECT_EQ(sheet.Cell(2, 1), "TRUE");
    EXPECT_EQ(sheet.Cell(2, 2), "#DIV/0!");
    EXPECT_EQ(sheet.Cell(2, 3), "丙");
    EXPECT_EQ(sheet.Cell(2, 4), "39.9");
    const std::string damaged[] = {
        "S" + text("甲") + cell('L', 0, 0, qlktest::Fields({{1, 4}})) + "D",  // a missing shared string
        cell('T', 0, 0, text("x")) + "S" + text("甲") + "D",                  // a shared string after a cell
        cell('E', 0, 0, "\x63") + "D",                                        // an unknown error code
        cell('A', 0, 0, qlktest::Fields({{0x40E625A000000000, 8}})),          // cut short
        "S" + qlktest::Fields({{100, 4}}) + "abc",                            // a text longer than the rest
        cell('Q', 0, 0, "") + "D",                                            // an unknown kind
        "D" + cell('N', 0, 0, qlktest::Fields({{0, 8}})),                     // past the end mark
    };
    for (const std::string& records : damaged) {
        try {
            ReadChannel(records, {});
            ADD_FAILURE() << "damaged records were read";
        } catch (const SheetError& e) {
            EXPECT_EQ(e.kind(), Kind::Damaged) << e.what();
        }
    }
}

TEST_F(SheetReader, XlsxCellsOfTheActiveSheet) {
    qlktest::XlsxWorkbook book;
    book.sharedStrings = {"<t>订单号</t>", "<r><t>收</t></r><r><rPr><b/></rPr><t>件人</t></r><rPh><t>しゅう</t></rPh>",
                          "<t>1234567890123456789</t>"};
    book.numberFormats = "<numFmt numFmtId=\"164\" formatCode=\"yyyy/m/d\\ h:mm\"/>";
    book.cellFormats = "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"4\"/>";
    book.sheets = {
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>not this sheet</t></is></c></row>",
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><t>地址</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>123456789012345</v></c>"
        "<c r=\"C2\"><f>B2*2</f><v>246913578024690</v></c><c r=\"D2\" t=\"str\"><f>A1</f><v>公式</v></c>"
        "<c r=\"E2\" s=\"1\"><v>45296</v></c><c r=\"F2\" s=\"2\"><v>45296.5</v></c>"
        "<c r=\"G2\" t=\"b\"><v>1</v></c><c r=\"H2\" s=\"3\"><v>0.1</v></c><c r=\"I2\"><v>1E+20</v></c></row>"
        "<row r=\"4\"><c r=\"B4\"><v>7</v></c></row>"};
    book.activeTab = 1;
    const std::string path = folder_.File("book.xlsx").string();
    book.Write(path);
    const Sheet sheet = OpenSheet(path);
    const char* expected[][9] = {
        {"订单号", "收件人", "", "地址", "", "", "", "", ""},
        {"1234567890123456789", "123456789012345", "246913578024690", "公式", "2024-01-05", "2024-01-05 12:00:00",
         "TRUE", "0.1", "100000000000000000000"},
        {"", "", "", "", "", "", "", "", ""},
        {"", "7", "", "", "", "", "", "", ""},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 9; ++c)
            EXPECT_EQ(sheet.Cell(r + 1, c + 1), expected[r][c]) << "row " << r + 1 << " column " << c + 1;
}

// Workbooks by real writers (fixtures/make_xlsx_fixtures.py) read as the spreadsheet program shows
// them: escapes decoded, ISO dates as dates, and a package whose parts lie elsewhere, are stored
// in another letter case or hold an empty value read like the workbook they were made from.
TEST_F(SheetReader, XlsxByRealWriters) {
    const Sheet openpyxl = OpenSheet((kFixtures / "orders-openpyxl.xlsx").string());
    const char* written[][4] = {
        {"订单号", "付款时间", "发货日期", "备注"},
        {"T1001", "2024-03-06 14:05:09", "2024-03-07", "第一行\r\n第二行"},
        {"T1002", "2021-01-01 08:30:00", "2021-01-01", "甲\t乙"},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(openpyxl.Cell(r + 1, c + 1), written[r][c]) << "openpyxl row " << r + 1 << " column " << c + 1;

    const char* libreOffice[][6] = {
        {"订单号", "收件人", "地址", "付款日期", "金额", "备注"},
        {"T2001", "张三", "北京市朝阳区\n望京街1号", "2024-03-06", "44333.92", "_x000D_ 照写"},
        {"T2002", "李四", "上海市", "2024-03-07", "12.5", "a_b"},
    };
    for (const char* name : {"orders-libreoffice.xlsx", "moved-parts.xlsx", "lettercase.xlsx", "empty-value.xlsx"}) {
        const Sheet sheet = OpenSheet((kFixtures / name).string());
        ASSERT_EQ(sheet.RowCount(), 3) << name;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 6; ++c) {
                const bool emptied = std::string_view(name) == "empty-value.xlsx" && r == 2 && c == 1;
                EXPECT_EQ(sheet.Cell(r + 1, c + 1), emptied ? "" : libreOffice[r][c])
                    << name << " row " << r + 1 << " column " << c + 1;
            }
    }
}

// Workbooks of Excel's and openpyxl's making (fixtures/make_xlsx_fixtures.py) read as LibreOffice
// shows them: the 1904 date system kept past the extension elements Excel writes after it (one of
// them a workbookPr of its own), and a workbook whose active tab is a chart sheet read from its
// first worksheet, as an old workbook is.
TEST_F(SheetReader, XlsxOfExcelsExtensionsAndChartSheets) {
    const struct {
        const char* file;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"dates-1904-excel.xlsx",
         {{"订单号", "付款时间", "发货日期"},
          {"T3001", "2024-03-06 14:05:09", "1904-01-02"},
          {"T3002", "1999-12-31 23:59:00", "2024-02-29"}}},
        {"chart-active.xlsx", {{"订单号", "收件人", "数量"}, {"T4001", "张三", "2"}, {"T4002", "李四", "3"}}},
    };
    for (const auto& c : cases) {
        const Sheet sheet = OpenSheet((kFixtures / c.file).string());
        EXPECT_EQ(sheet.RowCount(), static_cast<int>(c.rows.size())) << c.file;
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            for (std::size_t column = 0; column < c.rows[r].size(); ++column)
                EXPECT_EQ(sheet.Cell(static_cast<int>(r) + 1, static_cast<int>(column) + 1), c.rows[r][column])
                    << c.file << " row " << r + 1 << " column " << column + 1;
    }
}

// A workbook's parts are read in their own vocabulary, transitional or strict: an element of
// another namespace, whatever its local name, and every element inside it change nothing that
// is read, nor does an attribute of no namespace that shares its local name with r:id.
TEST_F(SheetReader, XlsxElementsOfAnotherNamespaceChangeNothing) {
    struct Edit {
        const char* part;  // nullptr: every part; each place of `from` in it
        std::string from, to;
    };
    const std::string extension = " xmlns:x=\"urn:extension\"";
    const struct {
        const char* name;
        std::vector<Edit> edits;
        const char* a1;
        const char* b1;
    } cases[] = {
        {"nothing", {}, "first", "1899-12-31"},
        {"Excel's extension after the 1904 system",
         {{"xl/workbook.xml", "<bookViews>", "<workbookPr date1904=\"1\"/><bookViews>"},
          {"xl/workbook.xml", "</workbook>",
           "<extLst><ext uri=\"{140A7A9E-0C8A-441B-9CEE-5AD4D6E9D2BA}\" "
           "xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\"><x15:workbookPr "
           "chartTrackingRefBase=\"1\"/></ext></extLst></workbook>"}},
         "first",
         "1904-01-02"},
        {"a workbook view",
         {{"xl/workbook.xml", "</bookViews>", "<x:workbookView" + extension + " activeTab=\"1\"/></bookViews>"}},
         "first",
         "1899-12-31"},
        {"a sheet list",
         {{"xl/workbook.xml", "<sheets>", "<x:sheets" + extension + "><x:sheet r:id=\"rId2\"/></x:sheets><sheets>"}},
         "first",
         "1899-12-31"},
        {"an id of no namespace",
         {{"xl/workbook.xml", "r:id=\"rId1\"", "id=\"rId2\" r:id=\"rId1\""}},
         "first",
         "1899-12-31"},
        {"a relationship",
         {{"xl/_rels/workbook.xml.rels", "</Relationships>",
           "<x:Relationship" + extension +
               " Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
               "Target=\"worksheets/sheet2.xml\"/></Relationships>"}},
         "first",
         "1899-12-31"},
        {"rows and cells inside an extension's element",
         {{"xl/worksheets/sheet1.xml", "</sheetData>",
           "<x:ext" + extension +
               "><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>hidden</t></is></c></row></x:ext></sheetData>"}},
         "first",
         "1899-12-31"},
        {"a cell",
         {{"xl/worksheets/sheet1.xml", "</row>", "<x:c" + extension + " r=\"B1\"><v>5</v></x:c></row>"}},
         "first",
         "1899-12-31"},
        {"a value",
         {{"xl/worksheets/sheet1.xml", "<v>1</v>", "<v>1</v><x:v" + extension + ">2</x:v>"}},
         "first",
         "1899-12-31"},
        {"a string item",
         {{"xl/sharedStrings.xml", "<si>", "<x:si" + extension + "><t>hidden</t></x:si><si>"}},
         "first",
         "1899-12-31"},
        {"a text of a string item",
         {{"xl/sharedStrings.xml", "<t>first</t>", "<t>first</t><x:t" + extension + ">hidden</x:t>"}},
         "first",
         "1899-12-31"},
        {"a cell format",
         {{"xl/styles.xml", "<cellXfs>", "<cellXfs><x:xf" + extension + " numFmtId=\"0\"/>"}},
         "first",
         "1899-12-31"},
        {"a number format",
         {{"xl/styles.xml", "<numFmts>", "<numFmts><x:numFmt" + extension + " numFmtId=\"14\" formatCode=\"0.00\"/>"}},
         "first",
         "1899-12-31"},
        {"a strict workbook",
         {{nullptr, "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
           "http://purl.oclc.org/ooxml/spreadsheetml/main"},
          {nullptr, "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
           "http://purl.oclc.org/ooxml/officeDocument/relationships"}},
         "first",
         "1899-12-31"},
    };
    qlktest::XlsxWorkbook book;
    book.sheets = {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>1</v></c></row>",
                   "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>second</t></is></c></row>"};
    book.sharedStrings = {"<t>first</t>"};
    book.cellFormats = "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>";
    for (const auto& c : cases) {
        qlktest::ZipParts parts = book.Parts();
        for (const Edit& edit : c.edits) {
            for (auto& [name, content] : parts) {
                if (edit.part && name != edit.part) continue;
                for (std::size_t at = content.find(edit.from); at != std::string::npos;
                     at = content.find(edit.from, at + edit.to.size()))
                    content.replace(at, edit.from.size(), edit.to);
            }
        }
        const std::filesystem::path path = folder_.File("extended.xlsx");
        qlktest::WriteZip(path, parts);
        const Sheet sheet = OpenSheet(path.string());
        EXPECT_EQ(sheet.Cell(1, 1), c.a1) << c.name;
        EXPECT_EQ(sheet.Cell(1, 2), c.b1) << c.name;
    }
}

// Values no writer of the fixtures makes, read as a spreadsheet program reads them.
TEST_F(SheetReader, XlsxValuesAsASpreadsheetProgramReadsThem) {
    const struct {
        const char* cell;  // the <c> element's type and content
        const char* text;
    } cases[] = {
        {"t=\"inlineStr\"><is><t>_xD83D__xDE00_ _x00e9_ _x005F_x000D_</t></is>", "😀 é _x000D_"},
        {"t=\"inlineStr\"><is><t>_xD83D_ _xDE00_ _x0000_ _x12G4_ _x0041</t></is>",
         "_xD83D_ _xDE00_ _x0000_ _x12G4_ _x0041"},
        {"t=\"str\"><f>A1</f><v>一_x000A_二</v>", "一\n二"},
        {"t=\"d\"><v>2024-03-06T14:05:09Z</v>", "2024-03-06 14:05:09"},
        {"t=\"d\"><v>2024-03-06T14:05:09.75+08:00</v>", "2024-03-06 14:05:10"},
        {"t=\"d\"><v>2024-03-06 14:05</v>", "2024-03-06 14:05:00"},
        {"t=\"d\"><v>2024-02-30</v>", "2024-02-30"},
        {"t=\"d\"><v>1800-01-01</v>", "1800-01-01"},
        {"t=\"d\"><v>08:30:00</v>", "08:30:00"},
        {"t=\"d\"><v>14:05:09.75</v>", "14:05:10"},
        {"t=\"d\"><v>下周</v>", "下周"},
        {"><v>2021-01-01</v>", "2021-01-01"},
        {"t=\"n\"><v>12abc</v>", "12abc"},
        {"><v>44333.920000000006</v>", "44333.92"},
        {"t=\"s\"><v/>", ""},
        {"t=\"s\">", ""},
    };
    qlktest::XlsxWorkbook book;
    book.sheets = {""};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string cell = cases[i].cell, n = std::to_string(i + 1);
        book.sheets[0] += "<row r=\"" + n + "\"><c r=\"A" + n + "\" " + cell + "</c></row>";
    }
    const std::string path = folder_.File("values.xlsx").string();
    book.Write(path);
    const Sheet sheet = OpenSheet(path);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(sheet.Cell(static_cast<int>(i) + 1, 1), cases[i].text) << cases[i].cell;
}

// Formula cells a writer left without their result read empty and are named by their place: a
// formula and no value, or an empty value where only a text result may be empty. An array
// formula, written on its first cell alone, is named by the range it fills.
TEST_F(SheetReader, XlsxFormulasWithoutTheirResultAreFound) {
    const struct {
        const char* cell;  // the <c> element's type and content
        bool withoutResult;
        const char* text;
    } cases[] = {
        {"><f>D2*E2</f><v></v>", true, ""},
        {"><f>D2*E2</f>", true, ""},
        {"t=\"b\"><f>D2&gt;E2</f><v/>", true, ""},
        {"><f t=\"shared\" si=\"0\"/>", true, ""},
        {"t=\"str\"><f>A1</f>", true, ""},
        {"><f>D2*E2</f><v>25</v>", false, "25"},
        {"t=\"str\"><f>A1</f><v></v>", false, ""},
        {"t=\"e\"><f>1/0</f><v>#DIV/0!</v>", false, "#DIV/0!"},
        {"><x:f xmlns:x=\"urn:extension\">D2*E2</x:f><v></v>", false, ""},
    };
    qlktest::XlsxWorkbook book;
    book.sheets = {""};
    std::vector<Sheet::Position> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string n = std::to_string(i + 1);
        book.sheets[0] += "<row r=\"" + n + "\"><c r=\"B" + n + "\" " + cases[i].cell + "</c></row>";
        if (cases[i].withoutResult) expected.push_back({static_cast<int>(i) + 1, 2});
    }
    const std::string path = folder_.File("formulas.xlsx").string();
    book.Write(path);
    const Sheet sheet = OpenSheet(path);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(sheet.Cell(static_cast<int>(i) + 1, 2), cases[i].text) << cases[i].cell;
    EXPECT_EQ(sheet.FormulasWithoutResult(), expected);

    // openpyxl calculates nothing (fixtures/make_xlsx_fixtures.py).
    const Sheet openpyxl = OpenSheet((kFixtures / "orders-uncalculated.xlsx").string());
    EXPECT_EQ(openpyxl.FormulasWithoutResult(), (std::vector<Sheet::Position>{{2, 6}, {3, 6}, {3, 7}}));
    EXPECT_EQ(openpyxl.Cell(2, 6), "");
    EXPECT_EQ(openpyxl.Cell(4, 6), "8");
    EXPECT_TRUE(openpyxl.ArrayFormulasWithoutResult().empty());

    const Sheet array = OpenSheet((kFixtures / "orders-array-uncalculated.xlsx").string());
    EXPECT_EQ(array.FormulasWithoutResult(), (std::vector<Sheet::Position>{{3, 7}}));
    EXPECT_EQ(array.ArrayFormulasWithoutResult(), (std::vector<Sheet::Range>{{{2, 6}, {4, 6}}}));

    // With its results an array formula is none; one of a single cell, or whose range does not
    // begin at its cell, is that cell; one past the sheet's bounds ends at them.
    book.sheets = {
        "<row r=\"2\"><c r=\"B2\"><f t=\"array\" ref=\"B2:C3\">A2:A3</f><v>1</v></c>"
        "<c r=\"D2\"><f t=\"array\" ref=\"D2\">1</f></c><c r=\"E2\"><f t=\"array\" "
        "ref=\"A1:E9\">1</f></c><c r=\"F2\"><f t=\"array\" ref=\"F2:XFE2000000\">1</f></c></row>"};
    book.Write(path);
    const Sheet arrays = OpenSheet(path);
    EXPECT_EQ(arrays.FormulasWithoutResult(), (std::vector<Sheet::Position>{{2, 4}, {2, 5}}));
    EXPECT_EQ(arrays.ArrayFormulasWithoutResult(), (std::vector<Sheet::Range>{{{2, 6}, {1048576, 16384}}}));
}

// Spreadsheets saved in a text form of their own (SYLK, DIF), as LibreOffice writes them under the
// names they come under, Excel's binary workbook and worksheets of Excel 2.x to 4.0
// (fixtures/make_old_excel.py) are refused by name; texts that only open like them are read.
TEST_F(SheetReader, SpreadsheetFormsItDoesNotReadAreRefusedByName) {
    using Format = SheetError::Format;
    qlktest::ZipParts xlsb = {
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"xl/workbook.bin\"/></Relationships>"},
        {"xl/workbook.bin", std::string("\x83\x01\x00\x84\x01\x00", 6)}};
    qlktest::WriteZip(folder_.File("orders.xlsb"), xlsb);
    xlsb.erase(xlsb.begin() + 1);
    qlktest::WriteZip(folder_.File("no-relationships.xlsx"), xlsb);
    const struct {
        std::string path;
        Format format;
    } refused[] = {
        {(kFixtures / "orders-sylk.csv").string(), Format::Sylk},
        {(kFixtures / "orders-sylk.xls").string(), Format::Sylk},
        {(kFixtures / "orders-dif.csv").string(), Format::Dif},
        {(kFixtures / "orders-dif.xls").string(), Format::Dif},
        // Lines ended by a CR alone, as Excel for Mac ends them.
        {(kFixtures / "orders-sylk-cr.csv").string(), Format::Sylk},
        {(kFixtures / "orders-dif-cr.csv").string(), Format::Dif},
        {Write("excel-sylk.csv", "ID;PWXL;N;E\r\nP;PGeneral\r\nC;Y1;X1;K\"订单号\"\r\nE\r\n"), Format::Sylk},
        {folder_.File("orders.xlsb").string(), Format::Xlsb},
        {folder_.File("no-relationships.xlsx").string(), Format::Xlsb},
        {(kFixtures / "excel2-worksheet.xls").string(), Format::OldExcel},
        {(kFixtures / "excel3-worksheet.xls").string(), Format::OldExcel},
        {(kFixtures / "excel4-worksheet.xls").string(), Format::OldExcel},
    };
    for (const auto& c : refused) {
        try {
            OpenSheet(c.path);
            ADD_FAILURE() << c.path << " was read";
        } catch (const SheetError& e) {
            EXPECT_EQ(e.kind(), Kind::OtherFormat) << c.path << ": " << e.what();
            EXPECT_EQ(e.format(), c.format) << c.path;
        }
    }
    const struct {
        const char* name;
        std::string bytes;
        std::string first;
    } read[] = {
        {"id-column.csv", "ID;P,订单号\r\n1,张三\r\n2,李四\r\n", "ID;P"},
        {"table-title.csv", "TABLE\r\n0,1\r\n\"订单\"\r\n1,2\r\n", "TABLE"},
        {"one-line.csv", "ID;PWXL", "ID;PWXL"},
    };
    for (const auto& c : read) EXPECT_EQ(OpenSheet(Write(c.name, c.bytes)).Cell(1, 1), c.first) << c.name;
}

TEST_F(SheetReader, DelimitedTextInItsEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"bom.xls", "\xEF\xBB\xBF订单号,收件人\r\n1,\"张,三\"\r\n"},
        {"gbk.xlsx", qlk::gbk::FromUtf8("订单号,收件人\r\n1,\"张,三\"\r\n")},
        {"tabs.txt", "订单号\t收件人\n1\t张,三\n"},
        // No markup, though its first cell opens with '<' and no '>' follows within a tag's bound.
        {"angle.txt", "<订单号\t收件人\n1\t张,三\n" + Repeated("2\t李四\n", 10'000)},
        // A bell pasted into a cell leaves the text a text.
        {"bell.csv", "订单号,收件人,备注\r\n1,\"张,三\",响\a铃\r\n"},
        {"unicode.txt", qlktest::Encoded("订单号\t收件人\t备注\r\n1\t张,三\t\a\r\n2\t李四\t\r\n", "UTF-16LE")},
    };
    for (const Case& c : cases) {
        const Sheet sheet = OpenSheet(Write(c.name, c.bytes));
        EXPECT_EQ(sheet.Cell(1, 2), "收件人") << c.name;
        EXPECT_EQ(sheet.Cell(2, 2), "张,三") << c.name;
    }
}

// A file is known by the bytes its reader read (the SHA-256 importing it again finds the file by):
// a text, a page, an XML spreadsheet and workbooks old and new give the digest of the file as it
// was read, and keep it when the file changes after the reading, as one still being written
// does. Bytes past those a reader read in order are read for the digest.
TEST_F(SheetReader, AFileIsKnownByTheBytesItsReaderRead) {
    const std::string text = qlk::gbk::FromUtf8("订单号,收件人\r\n1,张三\r\n2,李四\r\n");
    auto contentOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string files[] = {
        Write("orders.csv", text),
        Write("orders.html", "<html><body><table><tr><td>订单号</td><td>收件人</td></tr></table></body></html>"),
        (kFixtures / "early-dates-2003.xls").string(),
        (kFixtures / "early-dates.xlsx").string(),
        (kFixtures / "orders.xls").string(),
    };
    // The standard's own examples: the digests earlier runs stored know their files by them.
    EXPECT_EQ(qlk::secure::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(qlk::secure::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_EQ(OpenSheet(file).FileDigest(), qlk::secure::Sha256Hex(contentOf(file)));
    }

    // The writer goes on after the reading: what was read is what the file is known by.
    const std::string path = Write("growing.csv", text);
    const Sheet read = OpenSheet(path);
    std::ofstream(path, std::ios::binary | std::ios::app) << qlk::gbk::FromUtf8("3,王五\r\n");
    EXPECT_EQ(read.FileDigest(), qlk::secure::Sha256Hex(text));
    EXPECT_EQ(read.RowCount(), 3);

    // Read in order, then changed in place: nothing is read again.
    {
        qlk::sheet::FilePieces pieces(path, {});
        std::string bytes(static_cast<std::size_t>(pieces.Size()), '\0');
        pieces.Read(bytes.data(), bytes.size());
        std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << "X";
        EXPECT_EQ(pieces.Digest(), qlk::secure::Sha256Hex(bytes));
    }
    // Its head read twice, as readers that tell a file by it do, and the rest left for the digest.
    {
        const std::string now = contentOf(path);
        qlk::sheet::FilePieces pieces(path, {});
        char head[8];
        pieces.Read(head, sizeof head);
        pieces.Rewind();
        pieces.Read(head, 4);
        EXPECT_EQ(pieces.Digest(), qlk::secure::Sha256Hex(now));
        EXPECT_EQ(qlk::sheet::FileDigest(path), qlk::secure::Sha256Hex(now));
    }
}

TEST_F(SheetReader, RefusedFiles) {
    qlktest::XlsxWorkbook book;
    book.sheets = {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + std::string(5000, 'x') + "</t></is></c></row>"};
    book.Write(folder_.File("big.xlsx"));
    qlktest::XlsxWorkbook broken;
    broken.sheets = {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>9</v></c></row>"};
    broken.Write(folder_.File("missing-string.xlsx"));
    // A chart sheet is no worksheet, whatever its part holds.
    qlktest::ZipParts charts = book.Parts();
    for (auto& [name, content] : charts)
        if (name == "xl/_rels/workbook.xml.rels")
            content.replace(content.find("relationships/worksheet"), 23, "relationships/chartsheet");
    qlktest::WriteZip(folder_.File("charts-only.xlsx"), charts);
    qlk::sheet::SheetLimits small;
    small.partBytes = 4096;
    struct Case {
        std::string path;
        Kind kind;
        qlk::sheet::SheetLimits limits = {};
    } cases[] = {
        {Write("damaged.xlsx", std::string("PK\x03\x04", 4) + std::string(200, 'z')), Kind::Damaged},
        {folder_.File("big.xlsx").string(), Kind::TooLarge, small},
        {folder_.File("missing-string.xlsx").string(), Kind::Damaged},
        {folder_.File("charts-only.xlsx").string(), Kind::Damaged},
        {Write("page.xls", "<!DOCTYPE html><html><body><p>没有表格</p></body></html>"), Kind::Unknown},
        {Write("picture.xls", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11)), Kind::Unknown},
        {Write("program.xls",
               std::string("MZ\x90\0\x03\0\0\0\x04\0\0\0\xFF\xFF\0\0\xB8\0\0\0", 20) + Repeated("\x0E\x1F\xBA", 50)),
         Kind::Unknown},
        {Write("compound.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0')),
         Kind::Damaged},
        {folder_.File("none.xlsx").string(), Kind::Unreadable},
    };
    for (const Case& c : cases) {
        const SheetError e = RefusalOf(c.path, c.limits);
        EXPECT_EQ(e.kind(), c.kind) << c.path << ": " << e.what();
    }
}

TEST_F(SheetReader, RowsAndCellsWithoutNumbersFollowTheOnesBefore) {
    std::string rows;
    for (int i = 1; i <= 20; ++i)
        rows += "<row><c t=\"inlineStr\"><is><t>" + std::to_string(i) + "</t></is></c><c><v>" + std::to_string(i * 10) +
                "</v></c></row>";
    rows += "<row r=\"30\"><c r=\"C30\"><v>7</v></c><c><v>8</v></c></row><row><c><v>9</v></c></row>";
    qlktest::XlsxWorkbook book;
    book.sheets = {rows};
    const std::string path = folder_.File("unnumbered.xlsx").string();
    book.Write(path);
    const Sheet sheet = OpenSheet(path);
    ASSERT_EQ(sheet.RowCount(), 31);
    for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(sheet.Cell(i, 1), std::to_string(i));
        EXPECT_EQ(sheet.Cell(i, 2), std::to_string(i * 10));
    }
    EXPECT_EQ(sheet.ColumnCount(21), 0);
    EXPECT_EQ(sheet.Cell(30, 3), "7");
    EXPECT_EQ(sheet.Cell(30, 4), "8");
    EXPECT_EQ(sheet.ColumnCount(30), 4);
    EXPECT_EQ(sheet.Cell(31, 1), "9");
}

// Tiny files that name cells far away or make the reader hold much are refused at the bound
// they pass, before the memory is taken; one text used by many cells is held once.
TEST_F(SheetReader, HostileWorkbooksAreRefusedAtTheirLimit) {
    auto book = [&](const std::string& name, const std::string& rows, std::vector<std::string> strings = {}) {
        qlktest::XlsxWorkbook workbook;
        workbook.sheets = {rows};
        workbook.sharedStrings = std::move(strings);
        workbook.Write(folder_.File(name));
        return folder_.File(name).string();
    };
    qlk::sheet::SheetLimits small;
    small.heldBytes = 1 << 20;
    small.roomBytes = 256 << 10;
    small.textBytes = 64 << 10;
    // These parts repeat one piece and pack far tighter than a real sheet: bombs by their ratio,
    // which is not what is tested here.
    small.inflation = UINT64_MAX;
    // The cells' budget before one cell's bound.
    qlk::sheet::SheetLimits wide = small;
    wide.textBytes = 4 << 20;
    const std::string number = "<c><v>1</v></c>";
    const std::uint64_t cellsRoom = small.roomBytes / qlk::sheet::kCellRoom;
    // Half a cell's bound, of escapes that decode to a quarter of their bytes and letters.
    const std::string run = "<r><t>" + Repeated("_x0041_", 2048) + std::string((32 << 10) - 2048, 'y') + "</t></r>";
    struct Case {
        std::string path;
        Limit limit;
        std::uint64_t bound;
        qlk::sheet::SheetLimits limits = {};
    } cases[] = {
        {book("row.xlsx", "<row r=\"50000000\"><c r=\"A50000000\"><v>1</v></c></row>"), Limit::Rows, 1048576},
        {book("farther.xlsx", "<row><c r=\"A400000000\"><v>1</v></c></row>"), Limit::Rows, 1048576},
        {book("digits.xlsx", "<row><c r=\"B99999999999999999999999\"><v>1</v></c></row>"), Limit::Rows, 1048576},
        {book("row-number.xlsx", "<row r=\"1048577\">" + number + "</row>"), Limit::Rows, 1048576},
        {book("next-row.xlsx", "<row r=\"1048576\">" + number + "</row><row>" + number + "</row>"), Limit::Rows,
         1048576},
        {book("column.xlsx", "<row><c r=\"XFE1\"><v>1</v></c></row>"), Limit::Columns, 16384},
        {book("letters.xlsx", "<row><c r=\"ZZZZZZZZZZZZZZZZ1\"><v>1</v></c></row>"), Limit::Columns, 16384},
        {book("strings.xlsx", "", std::vector<std::string>(100000, "")), Limit::Cells, cellsRoom, small},
        {book("cells.xlsx",
              "<row>" + Repeated(number, 16384) + "</row>" + Repeated("<row>" + number + "</row>", 80000)),
         Limit::Cells, cellsRoom, small},
        {book("runs.xlsx", "<row><c t=\"inlineStr\"><is>" +
                               Repeated("<r><t>" + std::string(1000, 'x') + "</t></r>", 2000) + "</is></c></row>"),
         Limit::HeldBytes, 1 << 20, wide},
        // One cell is bounded as it grows, whatever the runs it is split into.
        {book("inline-runs.xlsx", "<row><c t=\"inlineStr\"><is>" + Repeated(run, 2) + "<r><t>x</t></r></is></c></row>"),
         Limit::TextBytes, 64 << 10, small},
        {book("shared-runs.xlsx", "<row><c t=\"s\"><v>0</v></c></row>", {Repeated(run, 3)}), Limit::TextBytes, 64 << 10,
         small},
        {book("text.xlsx", "<row><c t=\"inlineStr\"><is><t>" + std::string(100 << 10, 'x') + "</t></is></c></row>"),
         Limit::TextBytes, 64 << 10, small},
    };
    for (const Case& c : cases) {
        try {
            OpenSheet(c.path, c.limits);
            ADD_FAILURE() << c.path << " was read";
        } catch (const SheetError& e) {
            EXPECT_EQ(e.kind(), Kind::TooLarge) << c.path << ": " << e.what();
            EXPECT_EQ(e.limit(), c.limit) << c.path << ": " << e.what();
            EXPECT_EQ(e.bound(), c.bound) << c.path;
        }
    }

    // A shared text is held once but stored for every cell that shows it: a 1 MB text in 2,000
    // cells is 2 GB to store, and past the budget however small the file.
    qlk::sheet::SheetLimits held = small;
    held.heldBytes = 3 << 20;
    held.textBytes = 2 << 20;
    const std::string text = "<t>" + std::string(1 << 20, 'x') + "</t>";
    const SheetError shared =
        RefusalOf(book("shared.xlsx", Repeated("<row><c t=\"s\"><v>0</v></c></row>", 2000), {text}), held);
    EXPECT_EQ(shared.limit(), Limit::HeldBytes) << shared.what();
    EXPECT_EQ(shared.bound(), 3u << 20);
    // Twice fits; a row at the sheet's far corner counts no more than any other.
    const Sheet sheet = OpenSheet(book("shared-twice.xlsx",
                                       "<row><c t=\"s\"><v>0</v></c><c r=\"XFD1048576\"><v>5</v></c></row>"
                                       "<row><c t=\"s\"><v>0</v></c></row>",
                                       {text}),
                                  held);
    EXPECT_EQ(sheet.RowCount(), 1048576);
    EXPECT_EQ(sheet.Cell(2, 1).size(), 1u << 20);
    EXPECT_EQ(sheet.Cell(1048576, 16384), "5");
    EXPECT_EQ(sheet.Cell(1, 2), "");

    // What the package's list of parts and the styles' table hold counts against the cells' room
    // too: 20,000 empty parts, and 300,000 cell formats for one cell.
    qlktest::XlsxWorkbook formats;
    formats.sheets = {"<row><c s=\"1\"><v>1</v></c></row>"};
    formats.cellFormats = Repeated("<xf/>", 300000);
    formats.Write(folder_.File("formats.xlsx"));
    qlktest::XlsxWorkbook listed;
    listed.sheets = formats.sheets;
    qlktest::ZipParts parts = listed.Parts();
    for (int i = 0; i < 20000; ++i) parts.emplace_back("p/" + std::to_string(i), "");
    qlktest::WriteZip(folder_.File("parts.xlsx"), parts);
    for (const char* name : {"formats.xlsx", "parts.xlsx"}) {
        const SheetError e = RefusalOf(folder_.File(name).string(), small);
        EXPECT_EQ(e.limit(), Limit::Cells) << name << ": " << e.what();
    }

    // Runs up to one cell's bound make one cell, counted as the cell reads.
    const Sheet runs =
        OpenSheet(book("bound-runs.xlsx", "<row><c t=\"s\"><v>0</v></c></row>", {Repeated(run, 2)}), small);
    EXPECT_EQ(runs.Cell(1, 1).size(), 64u << 10);
}

// Elements nested deep or tags of many attributes, in any part of a workbook or in a web page,
// are refused at their bound before the parser holds or compares them; comments, sections and
// scripts that merely show markup count for nothing.
TEST_F(SheetReader, MarkupPastItsDepthOrAttributesIsRefused) {
    const std::string deep = Repeated("<x>", 100) + Repeated("</x>", 100);
    std::string many = "<x";
    for (int i = 0; i < 300; ++i) many += " a" + std::to_string(i) + "=\"\"";
    many += "/>";
    // Unquoted values and attributes without one count as the parser reads them.
    std::string unquoted;
    for (int i = 0; i < 100; ++i)
        unquoted += " a" + std::to_string(i) + "=1 b" + std::to_string(i) + " c" + std::to_string(i) + " = d";
    // The markup goes before the closing tag of the part's root element.
    auto book = [&](const std::string& name, const std::string& part, const std::string& markup) {
        qlktest::XlsxWorkbook workbook;
        workbook.sheets = {"<row><c><v>1</v></c></row>"};
        workbook.sharedStrings = {"<t>a</t>"};
        qlktest::ZipParts parts = workbook.Parts();
        for (auto& [partName, content] : parts)
            if (partName == part) content.insert(content.rfind("</"), markup);
        qlktest::WriteZip(folder_.File(name), parts);
        return folder_.File(name).string();
    };
    struct Case {
        std::string path;
        Limit limit;
        std::uint64_t bound;
    } cases[] = {
        {book("deep-sheet.xlsx", "xl/worksheets/sheet1.xml", deep), Limit::Depth, 64},
        {book("deep-strings.xlsx", "xl/sharedStrings.xml", deep), Limit::Depth, 64},
        {book("deep-styles.xlsx", "xl/styles.xml", deep), Limit::Depth, 64},
        {book("deep-workbook.xlsx", "xl/workbook.xml", deep), Limit::Depth, 64},
        {book("deep-relations.xlsx", "xl/_rels/workbook.xml.rels", deep), Limit::Depth, 64},
        {book("attributes-sheet.xlsx", "xl/worksheets/sheet1.xml", "<row r=\"2\"" + many.substr(2)), Limit::Attributes,
         256},
        {book("attributes-strings.xlsx", "xl/sharedStrings.xml", many), Limit::Attributes, 256},
        {book("attributes-workbook.xlsx", "xl/workbook.xml", many), Limit::Attributes, 256},
        {Write("deep.xls", "<table><tr><td>" + Repeated("<div>", 100) + "x</td></tr></table>"), Limit::Depth, 64},
        {Write("deep-spans.xls", "<html><body><table><tr><td>" + Repeated("<span><b>", 40) + "x"), Limit::Depth, 64},
        {Write("attributes.xls", "<table><tr><td" + many.substr(2, many.size() - 4) + ">x</td></tr></table>"),
         Limit::Attributes, 256},
        {Write("unquoted.xls", "<table><tr><td" + unquoted + ">x</td></tr></table>"), Limit::Attributes, 256},
    };
    for (const Case& c : cases) {
        try {
            OpenSheet(c.path);
            ADD_FAILURE() << c.path << " was read";
        } catch (const SheetError& e) {
            EXPECT_EQ(e.kind(), Kind::TooLarge) << c.path << ": " << e.what();
            EXPECT_EQ(e.limit(), c.limit) << c.path << ": " << e.what();
            EXPECT_EQ(e.bound(), c.bound) << c.path;
        }
    }

    qlk::sheet::SheetLimits tight;
    tight.depth = 6;
    tight.attributes = 3;
    const std::string shown = "<x " + Repeated("a=\"<y b c d e>\" ", 5) + ">" + Repeated("<z>", 20);
    qlktest::XlsxWorkbook workbook;
    workbook.sheets = {"<!-- " + shown + " --><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[" + shown +
                       "]]></t></is></c><c r=\"B1\" s=\"0\" t=\"n\"><v>2</v></c></row><?pi " + shown + "?>"};
    workbook.Write(folder_.File("shown.xlsx"));
    const Sheet sheet = OpenSheet(folder_.File("shown.xlsx").string(), tight);
    EXPECT_EQ(sheet.Cell(1, 1), shown);
    EXPECT_EQ(sheet.Cell(1, 2), "2");

    // A browser's page: unclosed cells and paragraphs, line breaks and scripts full of markup.
    const std::string page = "<html><head><script>var s = '" + shown + "';</script><style>p>b{}</style></head><body>" +
                             Repeated("<p>", 40) + "<table><tr><td nowrap>一" + Repeated("<br>", 40) +
                             "<td>二<tr><td>三</table></body></html>";
    const Sheet table = OpenSheet(Write("page.xls", page), tight);
    EXPECT_EQ(table.Cell(1, 2), "二");
    EXPECT_EQ(table.Cell(2, 1), "三");
}

// The bounds hold on what the parser itself reads, which a scan beside it could not see: the
// attributes a DTD adds to tags (any DTD in a workbook's part is refused), instructions,
// comments and sections as an HTML parser ends them, markup inside sections and comments, and a
// tag the parser is still reading.
TEST_F(SheetReader, BoundsHoldOnWhatTheParserReads) {
    auto attributes = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"\"";
        return text;
    };
    // The markup goes after the XML declaration (a DTD) or before the root's closing tag.
    auto book = [&](const std::string& name, const std::string& part, const std::string& markup, bool prolog = false) {
        qlktest::XlsxWorkbook workbook;
        workbook.sheets = {"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"};
        workbook.sharedStrings = {"<t>a</t>"};
        qlktest::ZipParts parts = workbook.Parts();
        for (auto& [partName, content] : parts)
            if (partName == part) content.insert(prolog ? content.find("?>") + 2 : content.rfind("</"), markup);
        qlktest::WriteZip(folder_.File(name), parts);
        return folder_.File(name).string();
    };
    std::string declared = "<!DOCTYPE worksheet [<!ATTLIST row";
    for (int i = 0; i < 300; ++i) declared += " a" + std::to_string(i) + " CDATA 'x'";
    declared += ">]>";
    std::string entities = "<!DOCTYPE sst [";
    for (int i = 0; i < 1000; ++i) entities += "<!ENTITY e" + std::to_string(i) + " 'x'>";
    entities += "]>";
    // '<' all through, where a scan would take each for a tag's start.
    // Longer than the bound by far more than a piece the parser is given at once, shorter than twice it.
    const std::string marked = Repeated("<b c=\"d\">", 13000);
    qlk::sheet::SheetLimits small;
    small.textBytes = 64 << 10;
    struct Case {
        std::string path;
        Kind kind;
        Limit limit;
        std::uint64_t bound = 0;
        qlk::sheet::SheetLimits limits = {};
    } cases[] = {
        {book("attlist.xlsx", "xl/worksheets/sheet1.xml", declared, true), Kind::Damaged, Limit::None},
        {book("entities.xlsx", "xl/sharedStrings.xml", entities, true), Kind::Damaged, Limit::None},
        {book("doctype.xlsx", "xl/workbook.xml", "<!DOCTYPE workbook>", true), Kind::Damaged, Limit::None},
        {book("long-tag.xlsx", "xl/worksheets/sheet1.xml", "<x" + attributes(20000) + "/>"), Kind::TooLarge,
         Limit::TagBytes, 64 << 10},
        {book("cdata.xlsx", "xl/sharedStrings.xml", "<si><t><![CDATA[" + marked + "]]></t></si>"), Kind::TooLarge,
         Limit::TextBytes, 64 << 10, small},
        {book("comment.xlsx", "xl/worksheets/sheet1.xml", "<!--" + marked + "-->"), Kind::TooLarge, Limit::TextBytes,
         64 << 10, small},
        {book("instruction.xlsx", "xl/styles.xml", "<?x " + marked + "?>"), Kind::TooLarge, Limit::TextBytes, 64 << 10,
         small},
        {Write("instruction.xls", "<table><tr><?x><td" + attributes(300) + ">x</td></tr></table>"), Kind::TooLarge,
         Limit::Attributes, 256},
        {Write("instruction-tag.xls", "<table><tr><?x><td" + attributes(20000) + ">x</td></tr></table>"),
         Kind::TooLarge, Limit::TagBytes, 64 << 10},
        {Write("comment.xls", "<table><tr><!-- x --!><td" + attributes(300) + ">x</td></tr></table>"), Kind::TooLarge,
         Limit::Attributes, 256},
        {Write("section.xls", "<table><tr><![CDATA[ x ]><td" + attributes(300) + ">x</td></tr></table>"),
         Kind::TooLarge, Limit::Attributes, 256},
        {Write("long-comment.xls", "<table><tr><td>x</td></tr><!--" + marked), Kind::TooLarge, Limit::TextBytes,
         64 << 10, small},
        // A part of 4 MB that packs into a few kilobytes.
        {book("bomb.xlsx", "xl/worksheets/sheet1.xml", Repeated("<x/>", 1 << 20)), Kind::TooLarge, Limit::Inflation,
         100},
    };
    for (const Case& c : cases) {
        const SheetError e = RefusalOf(c.path, c.limits);
        EXPECT_EQ(e.kind(), c.kind) << c.path << ": " << e.what();
        EXPECT_EQ(e.limit(), c.limit) << c.path << ": " << e.what();
        EXPECT_EQ(e.bound(), c.bound) << c.path;
    }
}

// A tag is bounded to its byte, wherever the parser meets it: alone or in a large piece it takes
// after a long section. Namespace declarations in scope are bounded too, so a part cannot make
// the parser look a prefix up through thousands of them for each attribute (the declarations of
// an element end with it), and so are the names it keeps, each looked up among the others: a
// part of more is refused, not read as far as the parser went.
TEST_F(SheetReader, TagsNamesAndNamespacesInScopeAreBounded) {
    auto tag = [](std::size_t bytes, bool empty) {
        const std::size_t frame = std::string_view(empty ? "<x a=\"\"/>" : "<x a=\"\">").size();
        return "<x a=\"" + std::string(bytes - frame, 'a') + (empty ? "\"/>" : "\"></x>");
    };
    auto declarations = [](const std::string& element, int count, const std::string& prefix) {
        std::string text = "<" + element;
        for (int i = 0; i < count; ++i)
            text += " xmlns:" + prefix + std::to_string(i) + "=\"urn:" + prefix + std::to_string(i) + "\"";
        return text;
    };
    const std::string comment = "<!--" + std::string(1 << 20, ' ') + "-->";
    // Parts of one piece repeated pack far tighter than a real one.
    qlk::sheet::SheetLimits limits;
    limits.inflation = UINT64_MAX;
    // The worst the parser met: 61 elements of 255 declarations each, then elements of
    // prefixed attributes.
    std::string nested;
    for (int i = 0; i < 61; ++i) nested += declarations("e", 255, "p" + std::to_string(i) + "_") + ">";
    nested += Repeated("<f p0_0:a=\"1\" p1_1:b=\"2\" p2_2:c=\"3\"/>", 2000) + Repeated("</e>", 61);
    // Tags of attributes each named once.
    auto names = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i % 250 == 0 ? "<x" : "") + (" n" + std::to_string(i) + "=\"\"") + (i % 250 == 249 ? "/>" : "");
        return text + (count % 250 ? "/>" : "");
    };
    const struct {
        const char* name;
        std::string markup;  // after the sheet's data, whose root declares one namespace
        bool read;
        Kind kind = Kind::TooLarge;
        Limit limit = Limit::TagBytes;
    } cases[] = {
        {"a tag of 64 KB", tag(64 << 10, true), true},
        {"an element of 64 KB tags", tag(64 << 10, false), true},
        {"a tag a byte longer", tag((64 << 10) + 1, true), false},
        {"a start tag a byte longer", tag((64 << 10) + 1, false), false},
        {"a tag of 70,000 bytes", tag(70000, true), false},
        {"a tag of 64 KB after a section", comment + tag(64 << 10, true), true},
        {"a tag a byte longer after a section", comment + tag((64 << 10) + 1, true), false},
        {"a tag of 70,000 bytes after a section", comment + tag(70000, false), false},
        {"64 declarations in scope", declarations("a", 30, "a") + ">" + declarations("b", 33, "b") + "/></a>", true},
        {"65 declarations in scope", declarations("a", 30, "a") + ">" + declarations("b", 34, "b") + "/></a>", false,
         Kind::Damaged, Limit::None},
        {"declarations that end with their elements", Repeated(declarations("a", 60, "a") + "/>", 3), true},
        {"elements of many declarations inside each other", nested, false, Kind::Damaged, Limit::None},
        {"2,000 names", names(2000), true},
        {"40,000 names", names(40000), false, Kind::Damaged, Limit::None},
    };
    for (const auto& c : cases) {
        qlktest::XlsxWorkbook book;
        book.sheets = {"<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>"};
        qlktest::ZipParts parts = book.Parts();
        for (auto& [name, content] : parts)
            if (name == "xl/worksheets/sheet1.xml") content.insert(content.rfind("</"), c.markup);
        const std::filesystem::path path = folder_.File("marked.xlsx");
        qlktest::WriteZip(path, parts);
        if (c.read) {
            EXPECT_EQ(OpenSheet(path.string(), limits).Cell(1, 1), "7") << c.name;
            continue;
        }
        const SheetError e = RefusalOf(path.string(), limits);
        EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.what();
        EXPECT_EQ(e.limit(), c.limit) << c.name << ": " << e.what();
    }
}

// A web page's tag is bounded to its byte as a workbook part's is, though the page is given to
// the parser in pieces larger than the bytes a tag has left; the names the parser keeps are
// bounded too, each looked up among the others.
TEST_F(SheetReader, AWebPageTagAndItsNamesAreBounded) {
    // A '<' in a quoted value near its end, where the tag is measured from its own '<' all the same.
    auto tag = [](std::size_t bytes, bool quotedOpening = false) {
        const std::size_t frame = std::string_view("<td a=\"\">").size();
        std::string value(bytes - frame, 'a');
        if (quotedOpening) value[value.size() - 10] = '<';
        return "<td a=\"" + value + "\">8</td>";
    };
    // Long enough that the pieces after it grew as the parser held it, before.
    const std::string comment = "<!--" + std::string(1 << 20, ' ') + "-->";
    // Tags of attributes each named once.
    auto names = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i % 250 == 0 ? "<x" : "") + (" n" + std::to_string(i) + "=\"\"") + (i % 250 == 249 ? "/>" : "");
        return text + (count % 250 ? "/>" : "");
    };
    const struct {
        const char* name;
        std::string cells;  // after the row's first cell
        bool read;
        Kind kind = Kind::TooLarge;
        Limit limit = Limit::TagBytes;
    } cases[] = {
        {"a tag of 64 KB", tag(64 << 10), true},
        {"a tag a byte longer", tag((64 << 10) + 1), false},
        {"a tag of 70,000 bytes", tag(70000), false},
        {"a tag of 64 KB with a '<' in a value", tag(64 << 10, true), true},
        {"a tag a byte longer with a '<' in a value", tag((64 << 10) + 1, true), false},
        {"a tag of 64 KB with a '<' in a value after a section", comment + tag(64 << 10, true), true},
        {"a tag a byte longer with a '<' in a value after a section", comment + tag((64 << 10) + 1, true), false},
        {"a tag of 70,000 bytes with a '<' in a value after a section", comment + tag(70000, true), false},
        {"2,000 names", names(2000) + "<td>8</td>", true},
        {"40,000 names", names(40000) + "<td>8</td>", false, Kind::Damaged, Limit::None},
    };
    for (const auto& c : cases) {
        const std::string path = Write("tag.xls", "<table><tr><td>7</td>" + c.cells + "</tr></table>");
        if (c.read) {
            EXPECT_EQ(OpenSheet(path).Cell(1, 2), "8") << c.name;
            continue;
        }
        const SheetError e = RefusalOf(path);
        EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.what();
        EXPECT_EQ(e.limit(), c.limit) << c.name << ": " << e.what();
    }
}

// Web pages saved as .xls (this program's own table exports and marketplace downloads): the rows
// of their tables, whatever encoding their bytes are in and however sloppy their markup.
TEST_F(SheetReader, WebPageTablesUnderAWorkbookName) {
    const std::string page =
        "<html><head><meta http-equiv='Content-Type' content='text/html; charset=gbk'><title>订单</title>"
        "<style>td {font-size: 9pt}</style><script>var t = '<td>不是单元格</td>';</script></head><body>"
        "<p>导出时间：今天</p><table border=1><tr><th>订单号</th><th colspan=\"2\">收件人 &amp; 电话</th>"
        "<th>地址</th></tr>\n<tr><td>A1</td><td>\n  张三\n   李 </td><td>138&nbsp;0000</td>"
        "<td>北京<br>朝阳&lt;区&gt;&#128512;</td>\n<tr><td colspan=99999>x<td>在后";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"gbk.xls", qlk::gbk::FromUtf8(page)},
        {"utf8.xls", StringReplace(page, "charset=gbk", "charset=utf-8")},
        {"bom.xls", "\xEF\xBB\xBF" + page},  // the mark over the declaration
    };
    for (const Case& c : cases) {
        const Sheet sheet = OpenSheet(Write(c.name, c.bytes));
        const char* expected[][4] = {
            {"订单号", "收件人 & 电话", "", "地址"},
            {"A1", "张三 李", "138 0000", "北京\n朝阳<区>😀"},
            {"x", "", "", ""},
        };
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_EQ(sheet.Cell(r + 1, col + 1), expected[r][col])
                    << c.name << " row " << r + 1 << " col " << col + 1;
        EXPECT_EQ(sheet.Cell(3, 1001), "在后") << c.name;
        EXPECT_EQ(sheet.RowCount(), 3) << c.name;
    }

    try {
        OpenSheet(Write("wide.xls", "<table><tr>" + Repeated("<td colspan=1000>x</td>", 18) + "</tr></table>"));
        ADD_FAILURE() << "a row wider than a sheet was read";
    } catch (const SheetError& e) {
        EXPECT_EQ(e.limit(), Limit::Columns) << e.what();
    }
    // One cell's text is bounded however many tags it runs across.
    qlk::sheet::SheetLimits small;
    small.textBytes = 1000;
    const struct {
        const char* name;
        std::string cell;
    } long_cells[] = {
        {"long.xls", std::string(2000, 'x')},
        {"runs.xls", Repeated(std::string(400, 'x') + "<span></span>", 3)},
        {"lines.xls", "x" + Repeated("<br>", 1200) + "x"},
    };
    for (const auto& c : long_cells) {
        try {
            OpenSheet(Write(c.name, "<table><tr><td>" + c.cell + "</td></tr></table>"), small);
            ADD_FAILURE() << c.name << ": a text past its bound was read";
        } catch (const SheetError& e) {
            EXPECT_EQ(e.kind(), Kind::TooLarge) << c.name << ": " << e.what();
            EXPECT_EQ(e.limit(), Limit::TextBytes) << c.name << ": " << e.what();
            EXPECT_EQ(e.bound(), 1000u) << c.name;
        }
    }
}

// Rows of a sheet up to its last row, each up to its last cell.
std::vector<std::vector<std::string>> RowsOf(const Sheet& sheet) {
    std::vector<std::vector<std::string>> rows;
    for (int row = 1; row <= sheet.RowCount(); ++row) {
        rows.emplace_back();
        for (int column = 1; column <= sheet.ColumnCount(row); ++column)
            rows.back().emplace_back(sheet.Cell(row, column));
    }
    return rows;
}

// An order sheet whose numbers and recipients are merged down over their goods lines, saved as a
// page by LibreOffice and Gnumeric and then by a browser (fixtures/make_merged_pages.py): its
// cells where the sheet has them, a merged cell's value in its first cell and the cells it covers
// empty, an empty cell written <br> empty.
TEST_F(SheetReader, PagesOfMergedCellsAsSpreadsheetProgramsSaveThem) {
    const std::vector<std::vector<std::string>> sheet = {
        {"店铺订单导出"},
        {"订单号", "收件人", "品名", "数量", "备注"},
        {"T1001", "张三", "雨伞", "2", "送货上门"},
        {"", "", "水杯", "1"},
        {"", "", "书", "3", "加急"},
        {"T1002", "李四", "笔", "5"},
        {"T1003", "王五", "保温杯", "1", "周末不收"},
        {"", "", "杯刷", "2"},
    };
    for (const char* name : {"orders-merged-libreoffice.html", "orders-merged-gnumeric.html",
                             "orders-merged-gnumeric-fragment.html", "orders-merged-saved.html"})
        EXPECT_EQ(RowsOf(OpenSheet((kFixtures / name).string())), sheet) << name;
}

// Cells merged down and across as spreadsheet programs place them, down no further than their row
// group; a table inside a cell as that cell's text; a line break that ends a cell shows no line.
TEST_F(SheetReader, MergedCellsInnerTablesAndLineBreaksOfAPage) {
    using Rows = std::vector<std::vector<std::string>>;
    const struct {
        const char* what;
        std::string table;
        Rows rows;
    } cases[] = {
        {"merged down and across",
         "<tr><td rowspan=2 colspan=2>A</td><td>B</td></tr><tr><td>C</td></tr><tr><td>D</td><td>E</td></tr>",
         {{"A", "", "B"}, {"", "", "C"}, {"D", "E"}}},
        {"spans written loosely",
         "<tr><td rowspan=\" +2\">A<td rowspan=x>B<td rowspan=2px>C<tr><td>D<tr><td>E",
         {{"A", "B", "C"}, {"", "D"}, {"E"}}},
        {"down to its row group's end",
         "<tbody><tr><td rowspan=0>A<td>B<tr><td>C</tbody><tbody><tr><td>D<td>E</tbody>",
         {{"A", "B"}, {"", "C"}, {"D", "E"}}},
        {"no further than its row group",
         "<thead><tr><td rowspan=3>H<td>x</thead><tbody><tr><td>a<td>b</tbody>",
         {{"H", "x"}, {"a", "b"}}},
        {"each down its own rows",
         "<tr><td rowspan=3>A<td rowspan=2>B<td>C<td rowspan=0>G<tr><td>D<tr><td colspan=2>E<td>F<tr><td>H",
         {{"A", "B", "C", "G"}, {"", "", "D"}, {"", "E", "", "", "F"}, {"H"}}},
        {"a table inside a cell",
         "<tr><td>订单<table><tr><td>雨伞</td><td>2</td></tr><tr><td>水杯<td>1</table>到付</td><td>张三</td></tr>"
         "<tr><td>x</td><td>y</td></tr>",
         {{"订单\n雨伞 2\n水杯 1\n到付", "张三"}, {"x", "y"}}},
        {"line breaks",
         "<tr><td><br></td><td>北京<br>朝阳<br></td><td>a<br><br></td><td><font><br></font></td><td>z",
         {{"", "北京\n朝阳", "a\n", "", "z"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowsOf(OpenSheet(Write("page.xls", "<html><body><table>" + c.table + "</table></body></html>"))),
                  c.rows)
            << c.what;

    // Every column of a sheet but the last merged down over rows of different lengths, and
    // 30,000 rows under them: each row's cell finds the one free column among them.
    std::string wide = "<tr><td rowspan=0>首";
    for (std::uint32_t column = 1; column + 1 < qlk::sheet::kMaxSheetColumns; ++column)
        wide += column % 2 ? "<td rowspan=0>" : "<td rowspan=65534>";
    for (int row = 0; row < 30000; ++row) wide += "<tr><td>";
    const Sheet sheet = OpenSheet(Write("wide.xls", "<table>" + wide + "<tr><td>末</table>"));
    EXPECT_EQ(sheet.RowCount(), 30002);
    EXPECT_EQ(sheet.Cell(30002, static_cast<int>(qlk::sheet::kMaxSheetColumns)), "末");
}

// Which cells a merge covers, as pages and LibreOffice's .xlsx, .xls and XML 2003 keep them (fixtures of
// make_merged_pages.py and tests/exchange/fixtures/make_merged_orders.py), and as loose spans
// reach: no further than their row group or the sheet's rows. A covered cell, down or across,
// finds its range and so the range's value.
TEST_F(SheetReader, MergedRangesAsPagesAndWorkbooksKeepThem) {
    using Range = Sheet::MergedRange;
    auto range = [](int row, int column, int lastRow, int lastColumn) {
        return Range{{row, column}, {lastRow, lastColumn}};
    };
    const std::vector<Range> pageRanges = {range(1, 1, 1, 5), range(3, 1, 5, 1), range(7, 1, 8, 1), range(3, 2, 5, 2),
                                           range(7, 2, 8, 2)};
    for (const char* name :
         {"orders-merged-libreoffice.html", "orders-merged-gnumeric.html", "orders-merged-saved.html"}) {
        const Sheet sheet = OpenSheet((kFixtures / name).string());
        EXPECT_EQ(sheet.MergedRanges(), pageRanges) << name;
        ASSERT_NE(sheet.MergeOf(5, 2), nullptr) << name;
        EXPECT_EQ(sheet.Cell(sheet.MergeOf(5, 2)->first.row, sheet.MergeOf(5, 2)->first.column), "张三") << name;
        EXPECT_EQ(sheet.MergeOf(1, 4), &sheet.MergedRanges()[0]) << name << ": covered across";
        EXPECT_EQ(sheet.MergeOf(4, 3), nullptr) << name;
        EXPECT_EQ(sheet.MergeOf(6, 1), nullptr) << name;
    }
    for (const char* name : {"orders-merged-libreoffice.xlsx", "orders-merged-excel97.xls", "orders-merged-2003.xls"}) {
        const Sheet workbook = OpenSheet((kFixtures / "../../../exchange/fixtures" / name).string());
        EXPECT_EQ(workbook.MergedRanges(), (std::vector<Range>{range(2, 1, 3, 1), range(2, 2, 3, 2), range(2, 3, 3, 3),
                                                               range(2, 4, 3, 4), range(2, 8, 3, 8)}))
            << name;
        ASSERT_NE(workbook.MergeOf(3, 1), nullptr) << name;
        EXPECT_EQ(workbook.Cell(workbook.MergeOf(3, 1)->first.row, 1), "LO-2024-01") << name;
    }

    const struct {
        const char* what;
        std::string table;
        std::vector<Range> ranges;
    } cases[] = {
        {"down to its row group's end",
         "<tbody><tr><td rowspan=0>A<td>B<tr><td>C</tbody><tbody><tr><td>D<td>E</tbody>",
         {range(1, 1, 2, 1)}},
        {"no further than its row group", "<thead><tr><td rowspan=3>H<td>x</thead><tbody><tr><td>a<td>b</tbody>", {}},
        {"no further than the rows", "<tr><td rowspan=9 colspan=2>A<td>B<tr><td>C", {range(1, 1, 2, 2)}},
        {"one cell is no merge", "<tr><td rowspan=1 colspan=1>A<td colspan=0>B", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            OpenSheet(Write("page.xls", "<html><body><table>" + c.table + "</table></body></html>")).MergedRanges(),
            c.ranges)
            << c.what;
}

// Where a page's spans overlap, a cell belongs to the range that took it first, as a reader meets
// them: below a cell merged down, a cell spanning two rows runs into its column and a cell merged
// across begins in it further down; the cells under that one stay the first range's. On pages of
// random spans, each cell finds what a walk over every range finds, and a title merged across the
// whole row leaves the cells below it their own ranges.
TEST_F(SheetReader, AMergedCellFindsTheRangeThatTookItFirst) {
    using Range = Sheet::MergedRange;
    const Sheet overlapping = OpenSheet(Write("page.xls",
                                              "<table><tr><td>A<td rowspan=5>T1"
                                              "<tr><td colspan=2 rowspan=2>X"
                                              "<tr><tr><td>B<td colspan=2>Y"
                                              "<tr><td>D</table>"));
    ASSERT_NE(overlapping.MergeOf(5, 2), nullptr);
    EXPECT_EQ(*overlapping.MergeOf(5, 2), (Range{{1, 2}, {5, 2}}));
    EXPECT_EQ(*overlapping.MergeOf(2, 2), (Range{{1, 2}, {5, 2}})) << "taken by the range above first";
    EXPECT_EQ(*overlapping.MergeOf(3, 1), (Range{{2, 1}, {3, 2}}));
    EXPECT_EQ(*overlapping.MergeOf(4, 3), (Range{{4, 2}, {4, 3}}));
    EXPECT_EQ(overlapping.MergeOf(5, 3), nullptr);

    // Any one covering range, the first, as a walk over all of them finds it.
    auto walked = [](const Sheet& sheet, int row, int column) -> const Range* {
        const Range* found = nullptr;
        for (const Range& range : sheet.MergedRanges())
            if (range.first.row <= row && row <= range.last.row && range.first.column <= column &&
                column <= range.last.column &&
                (!found ||
                 std::pair(range.first.row, range.first.column) < std::pair(found->first.row, found->first.column)))
                found = &range;
        return found;
    };
    std::srand(112);
    for (int page = 0; page < 150; ++page) {
        std::string table = "<table>";
        const int rows = 2 + std::rand() % 12;
        for (int row = 0; row < rows; ++row) {
            table += "<tr>";
            for (int cell = std::rand() % 6; cell >= 0; --cell)
                table += "<td colspan=" + std::to_string(1 + std::rand() % 4) +
                         " rowspan=" + std::to_string(std::rand() % 5) + ">c";
        }
        const Sheet sheet = OpenSheet(Write("spans.html", table + "</table>"));
        for (int row = 0; row <= sheet.RowCount() + 1; ++row)
            for (int column = 0; column <= 40; ++column)
                ASSERT_EQ(sheet.MergeOf(row, column), walked(sheet, row, column))
                    << table << " at row " << row << ", column " << column;
    }

    std::string titled = "<table><tr><td colspan=1000>店铺订单导出</td><tr><td>订单号<td>收件人";
    for (int order = 0; order < 300; ++order)
        titled += "<tr><td rowspan=2>T" + std::to_string(order) + "<td>张三<tr><td>李四";
    const Sheet sheet = OpenSheet(Write("titled.html", titled + "</table>"));
    EXPECT_EQ(*sheet.MergeOf(1, 1000), (Range{{1, 1}, {1, 1000}}));
    EXPECT_EQ(sheet.MergeOf(2, 2), nullptr);
    EXPECT_EQ(*sheet.MergeOf(602, 1), (Range{{601, 1}, {602, 1}}));
    EXPECT_EQ(sheet.MergeOf(602, 2), nullptr);

    // The same title over a workbook's row: openpyxl names it A1:XFD1, LibreOffice 1:1, and its
    // Excel 97 workbook ends it at IV1 (tests/exchange/fixtures/make_titled_orders.py).
    for (const auto& [name, lastColumn] :
         {std::pair{"titled-orders-openpyxl.xlsx", 16384}, std::pair{"titled-orders-libreoffice.xlsx", 16384},
          std::pair{"titled-orders-excel97.xls", 256}}) {
        const Sheet workbook = OpenSheet((kFixtures / "../../../exchange/fixtures" / name).string());
        ASSERT_NE(workbook.MergeOf(1, lastColumn), nullptr) << name;
        EXPECT_EQ(*workbook.MergeOf(1, lastColumn), (Range{{1, 1}, {1, lastColumn}})) << name;
        EXPECT_EQ(*workbook.MergeOf(82, 4), (Range{{81, 4}, {82, 4}})) << name;
        EXPECT_EQ(workbook.MergeOf(2, 3), nullptr) << name;
    }
}

// A page is told by its markup whatever stands before its first table; text that only holds
// markup is none.
TEST_F(SheetReader, APageIsToldByItsMarkup) {
    const std::string table = "<table><tr><td>订单号</td><td>收件人</td></tr></table>";
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> first;  // the first row
    } cases[] = {
        {"the mark a browser saves a page with",
         "<!-- saved from url=(0014)about:internet -->\r\n<html><body>" + table + "</body></html>",
         {"订单号", "收件人"}},
        {"comments and a title", " \r\n<!-- a -->\n<!---->\n<TITLE>订单</TITLE>" + table, {"订单号", "收件人"}},
        {"a division", "<div class=\"orders\">" + table + "</div>", {"订单号", "收件人"}},
        {"a paragraph", "<p></p>" + table, {"订单号", "收件人"}},
        {"a bare row", "<tr><td>订单号<td>收件人", {"订单号", "收件人"}},
        {"text with markup in a cell", "订单号,<b>收件人</b>\r\n1,张三\r\n", {"订单号", "<b>收件人</b>"}},
        {"a cell written in angle brackets", "<订单号>,收件人\r\n", {"<订单号>", "收件人"}},
    };
    for (const auto& c : cases) {
        const Sheet sheet = OpenSheet(Write("page.xls", c.bytes));
        ASSERT_GE(sheet.RowCount(), 1) << c.what;
        EXPECT_EQ(RowsOf(sheet).front(), c.first) << c.what;
    }
}

// A page is read from its file in pieces: characters the pieces cut read whole in either
// encoding, the encoding is told from the whole file, GBK words however far in a page of UTF-8
// are read as GBK, and a byte that is left out (a NUL) or no character is named by its line.
TEST_F(SheetReader, APageReadInPiecesReadsAsAWhole) {
    std::string rows;
    for (int i = 0; i < 3000; ++i)
        rows +=
            "<tr><td>" + std::to_string(i) + "</td><td>浙江省杭州市西湖区文三路" + std::to_string(i) + "号😀</td></tr>";
    const std::string page = "<html><body><table>" + rows + "</table></body></html>";
    // UTF-8 all through but for a GBK name after the first megabyte, all on one line.
    const std::string lateGbk = "<table>" + Repeated("<tr><td>收货人</td></tr>", 50000) + "<tr><td>" +
                                qlk::gbk::FromUtf8("张三") + "</td></tr></table>";
    const struct {
        const char* name;
        std::string bytes;
        bool emoji;  // GBK holds none
    } cases[] = {
        {"utf8.xls", page, true},
        {"bom.xls", "\xEF\xBB\xBF" + page, true},
        {"gbk.xls", qlk::gbk::FromUtf8(page), false},
    };
    for (const auto& c : cases) {
        const Sheet sheet = OpenSheet(Write(c.name, c.bytes));
        ASSERT_EQ(sheet.RowCount(), 3000) << c.name;
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ(sheet.Cell(i + 1, 2), "浙江省杭州市西湖区文三路" + std::to_string(i) + (c.emoji ? "号😀" : "号?"))
                << c.name << " row " << i + 1;
    }
    const Sheet late = OpenSheet(Write("late-gbk.xls", lateGbk));
    EXPECT_EQ(late.Cell(1, 1), "收货人") << "the page of UTF-8 stays UTF-8";
    EXPECT_EQ(late.Cell(50001, 1), "张三");
    EXPECT_EQ(late.Decoding().gbkLine, 1u);
    EXPECT_EQ(late.BadByteLine(), 0u);
    const Sheet lateBad =
        OpenSheet(Write("late-bad.xls", StringReplace(lateGbk, qlk::gbk::FromUtf8("张三"), "\xFF\xFF")));
    EXPECT_EQ(lateBad.Cell(50001, 1), "\uFFFD\uFFFD");
    EXPECT_EQ(lateBad.BadByteLine(), 1u);

    const Sheet nul = OpenSheet(Write(
        "nul.xls", "<table>\n<tr><td>收货人</td></tr>\n<tr><td>张" + std::string(1, '\0') + "三</td></tr></table>\n"));
    EXPECT_EQ(nul.Cell(2, 1), "张三");
    EXPECT_EQ(nul.BadByteLine(), 3u);
}

// A page is read in the encoding its byte-order mark names, else in the one it declares, else by
// its whole text; a byte that is no character of it becomes U+FFFD in its place.
TEST_F(SheetReader, AWebPageIsReadInItsMarkedOrDeclaredEncoding) {
    using qlktest::Encoded;
    auto page = [](const std::string& head, const std::string& first, const std::string& second) {
        return "<html><head>" + head + "</head><body><table><tr><td>" + first + "</td><td>" + second +
               "</td></tr></table></body></html>";
    };
    const struct {
        const char* name;
        std::string bytes;
        std::string first, second;
    } cases[] = {
        {"marked UTF-8 with a stray byte",
         "\xEF\xBB\xBF" + page("", "订单号",
                               "A\xFF"
                               "1"),
         "订单号", "A\uFFFD1"},
        {"ISO-8859-1",
         page("<meta charset=\"ISO-8859-1\">", "Ordre",
              "\xC0"
              "1"),
         "Ordre", "À1"},
        {"Big5 by its content type",
         page("<meta http-equiv=Content-Type content=\"text/html; charset=big5\">", Encoded("訂單號", "BIG5"),
              Encoded("張三", "BIG5")),
         "訂單號", "張三"},
        {"GB2312 in the XML declaration",
         "<?xml version=\"1.0\" encoding=\"gb2312\"?>" + qlk::gbk::FromUtf8(page("", "订单号", "张三")), "订单号",
         "张三"},
        {"a declaration in a comment is none",
         page("<!-- <meta charset=big5> -->", qlk::gbk::FromUtf8("订单号"), qlk::gbk::FromUtf8("张三")), "订单号",
         "张三"},
        {"nor one in a script, a title or a style sheet",
         page("<title><meta charset=big5></title><script>var m = '<meta charset=\"big5\">';</script>"
              "<style>/* <meta charset=big5> */</style>",
              qlk::gbk::FromUtf8("订单号"), qlk::gbk::FromUtf8("张三")),
         "订单号", "张三"},
        {"nor text",
         page("<p>charset=big5 &lt;meta charset=big5&gt;</p>", qlk::gbk::FromUtf8("订单号"),
              qlk::gbk::FromUtf8("张三")),
         "订单号", "张三"},
        {"a quoted \">\" before the declaration",
         page("<link title=\"a > b\"><meta content=\"text/html; charset = big5\" http-equiv=\"Content-Type\">",
              Encoded("訂單號", "BIG5"), Encoded("張三", "BIG5")),
         "訂單號", "張三"},
        {"an unknown label: the bytes",
         page("<meta charset=x-euc-tw>", qlk::gbk::FromUtf8("订单号"), qlk::gbk::FromUtf8("张三")), "订单号", "张三"},
        {"UTF-7 is no label: its markup stays text", page("<meta charset=utf-7>", "+ADw-td+AD4-", "1"), "+ADw-td+AD4-",
         "1"},
        {"\"unicode\" declared in UTF-16 without a mark",
         Encoded(page("<meta http-equiv=Content-Type content=\"text/html; charset=unicode\">", "订单号", "张三"),
                 "UTF-16LE"),
         "订单号", "张三"},
        {"UTF-16 declared in bytes ASCII reads: the bytes", page("<meta charset=utf-16>", "订单号", "张三"), "订单号",
         "张三"},
        {"UTF-16LE", "\xFF\xFE" + Encoded(page("<meta charset=utf-16>", "订单号", "张三😀"), "UTF-16LE"), "订单号",
         "张三😀"},
        {"UTF-16BE", "\xFE\xFF" + Encoded(page("", "订单号", "张三"), "UTF-16BE"), "订单号", "张三"},
    };
    for (const auto& c : cases) {
        const Sheet sheet = OpenSheet(Write("page.xls", c.bytes));
        EXPECT_EQ(sheet.Cell(1, 1), c.first) << c.name;
        EXPECT_EQ(sheet.Cell(1, 2), c.second) << c.name;
    }
}

// Pages of other regions' sites (fixtures/make_legacy_pages.py): each read as browsers read it,
// every character whole.
TEST_F(SheetReader, PagesInOtherRegionsEncodingsReadAsBrowsersReadThem) {
    const struct {
        const char* file;
        std::vector<std::string> header, row;
    } cases[] = {
        {"big5-hongkong.html",
         {"訂單號", "收件人", "電話", "手機", "地址", "付款金額", "備註"},
         {"HK1001", "陳大文", "23456789", "91234567", "九龍旺角彌敦道1號", "88.50", "啱啱到咗，唔該"}},
        {"shift-jis.html", {"注文番号", "お名前", "備考"}, {"J1", "山田太郎", "①㈱テスト"}},
        {"latin1.html", {"Order", "Name", "Note"}, {"E1", "Café “Müller”", "€ 12 – ok™"}},
        {"ks_c_5601-1987.html", {"주문번호", "이름"}, {"K1", "똠방각하"}},
    };
    for (const auto& c : cases) {
        const Sheet sheet = OpenSheet((kFixtures / c.file).string());
        for (std::size_t column = 0; column < c.header.size(); ++column) {
            EXPECT_EQ(sheet.Cell(1, static_cast<int>(column) + 1), c.header[column]) << c.file;
            EXPECT_EQ(sheet.Cell(2, static_cast<int>(column) + 1), c.row[column]) << c.file;
        }
        EXPECT_EQ(sheet.BadByteLine(), 0u) << c.file;
    }
}

// A text opened as a sheet: a spreadsheet program's "Unicode text" (UTF-16, tab-separated), UTF-8
// under an English header, and a NUL in a cell, left out with its line kept.
TEST_F(SheetReader, ATextIsReadInItsEncodingAndANulIsLeftOut) {
    const std::string rows = "order\tname\taddress\r\nA1\t张三\t北京市朝阳区\r\n";
    std::string english = "order,name,address\r\n";
    for (int n = 1; n <= 5; ++n) english += "A" + std::to_string(n) + ",Zhang,Beijing\r\n";
    english += "B1,张三,北京市朝阳区\r\n";
    const struct {
        const char* name;
        std::string bytes;
        int row;
        std::vector<std::string> cells;
        std::size_t nulLine;
    } cases[] = {
        {"unicode.txt", "\xFF\xFE" + qlktest::Encoded(rows, "UTF-16LE"), 2, {"A1", "张三", "北京市朝阳区"}, 0},
        {"english.csv", english, 7, {"B1", "张三", "北京市朝阳区"}, 0},
        {"nul.txt", "订单号,收件人\r\nA1,张" + std::string(1, '\0') + "三\r\n", 2, {"A1", "张三"}, 2},
    };
    for (const auto& c : cases) {
        const Sheet sheet = OpenSheet(Write(c.name, c.bytes));
        for (std::size_t column = 0; column < c.cells.size(); ++column)
            EXPECT_EQ(sheet.Cell(c.row, static_cast<int>(column) + 1), c.cells[column]) << c.name;
        EXPECT_EQ(sheet.BadByteLine(), c.nulLine) << c.name;
    }
}

// What the table exports write reads back cell for cell, in each of their encodings.
TEST_F(SheetReader, TableExportsReadBack) {
    using qlk::sheet::CellKind;
    using qlk::sheet::HtmlPreamble;
    const std::vector<std::string> values = {"L1", "张三😀", "<b>&'\"路1号", "0571-88886666", "25.50"};
    for (const HtmlPreamble preamble : {HtmlPreamble::Gbk, HtmlPreamble::Utf8, HtmlPreamble::Gb2312Landscape}) {
        qlk::sheet::HtmlTable table(preamble);
        table.AddHeaderRow({{"订单号", 160}, {"收件人姓名", 100}, {"收件地址", 230}, {"电话", 100}, {"实收总额", 80}});
        table.AddRow({{CellKind::Text, values[0]},
                      {CellKind::Left, values[1]},
                      {CellKind::Left, values[2]},
                      {CellKind::Centre, values[3]},
                      {CellKind::Right, values[4]}});
        table.AddRow({{CellKind::Text, "L2"}, {CellKind::Left, ""}, {CellKind::Left, "上海"}});
        const Sheet sheet = OpenSheet(Write("export.xls", table.Bytes()));
        const int variant = static_cast<int>(preamble);
        EXPECT_EQ(sheet.Cell(1, 2), "收件人姓名") << variant;
        for (int c = 0; c < 5; ++c) EXPECT_EQ(sheet.Cell(2, c + 1), values[c]) << variant << " column " << c + 1;
        EXPECT_EQ(sheet.Cell(3, 1), "L2") << variant;
        EXPECT_EQ(sheet.Cell(3, 3), "上海") << variant;
        EXPECT_EQ(sheet.RowCount(), 3) << variant;
    }
}

TEST(SheetText, NumbersAndDates) {
    using qlk::sheet::DateText;
    using qlk::sheet::NumberText;
    EXPECT_EQ(NumberText(2), "2");
    EXPECT_EQ(NumberText(-15), "-15");
    EXPECT_EQ(NumberText(123456789012345), "123456789012345");
    EXPECT_EQ(NumberText(39.9), "39.9");
    EXPECT_EQ(NumberText(0.000001), "0.000001");
    EXPECT_EQ(NumberText(1e15), "1000000000000000");
    EXPECT_EQ(NumberText(1e300).find('e') != std::string::npos, true);
    // Fifteen significant digits, as a spreadsheet shows a number: the binary fraction's tail
    // beyond them is no digit of the value.
    const std::pair<double, const char*> rounded[] = {
        {44333.92, "44333.92"},
        {44333.920000000006, "44333.92"},
        {0.1 + 0.2, "0.3"},
        {-1234.5600000000002, "-1234.56"},
        {123456789012345.67, "123456789012346"},
        {1234567890123456789.0, "1234567890123460000"},
        {1e20, "100000000000000000000"},
        {0.000012345678901234567, "0.0000123456789012346"},
    };
    for (const auto& [value, text] : rounded) EXPECT_EQ(NumberText(value), text) << text;
    EXPECT_EQ(DateText(45296), "2024-01-05");
    EXPECT_EQ(DateText(45296.75), "2024-01-05 18:00:00");
    EXPECT_EQ(DateText(43834, true), "2024-01-05");
    EXPECT_EQ(DateText(45296.999999), "2024-01-06");
    EXPECT_EQ(DateText(0), "1899-12-30");
    EXPECT_EQ(DateText(2958465.5), "9999-12-31 12:00:00");
    // Serials no spreadsheet shows as a date read as their number.
    const std::pair<double, std::string> numbers[] = {
        {-1, "-1"},
        {2958466, "2958466"},
        {2958465.999999, "2958465.999999"},
        {1e9, "1000000000"},
        {1e300, NumberText(1e300)},
        {-1e300, NumberText(-1e300)},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const auto& [serial, text] : numbers) {
        EXPECT_EQ(DateText(serial), text) << serial;
        EXPECT_EQ(DateText(serial, true), text) << serial;
    }
}

}  // namespace
