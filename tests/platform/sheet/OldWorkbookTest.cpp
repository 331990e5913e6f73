// Old binary workbooks as real writers leave them: BIFF5 texts in every code page, files
// encrypted with the default password, formula records of older ids, texts cut short by their own
// record, a sheet whose stream ends early; times and elapsed times on both workbook roads, built-in
// formats in the workbook's language; and the reader program's records taken in pieces as they come.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sheet/NumberFormats.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/XlsChannel.h"
#include "support/LogCapture.h"
#include "support/ProgramFolder.h"
#include "support/XlsxParts.h"
#include "XlsFile.h"

// A name of its own: the folder's test files are compiled as one.
namespace oldworkbook {
namespace {

using qlk::sheet::DateForm;
using qlk::sheet::OpenSheet;
using qlk::sheet::Sheet;
using qlk::sheet::SheetError;
using qlktest::BiffRecord;
using qlktest::Fields;
using qlktest::XlsWorkbook;
using Kind = SheetError::Kind;

const std::filesystem::path kFixtures = std::filesystem::path(__FILE__).parent_path() / "fixtures";

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OldWorkbook : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = folder_.File(name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Why the file was refused; a failure of the test when it was read.
    SheetError RefusalOf(const std::string& path) {
        try {
            OpenSheet(path);
        } catch (const SheetError& e) {
            return e;
        }
        ADD_FAILURE() << path << " was read";
        return SheetError(Kind::Unknown, "read");
    }
    qlktest::ProgramFolder folder_{qlktest::ProgramFolder::Empty{}};
};

std::vector<std::vector<std::string>> Cells(const Sheet& sheet) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= sheet.RowCount(); ++r) {
        rows.emplace_back();
        for (int c = 1; c <= sheet.ColumnCount(r); ++c) rows.back().emplace_back(sheet.Cell(r, c));
    }
    return rows;
}

// BIFF5 workbooks Gnumeric wrote in the code page of its locale (fixtures/make_codepage_workbooks.py)
// read as LibreOffice shows them; a page the system cannot convert reads as Windows-1252, and the
// log says which page it was.
TEST_F(OldWorkbook, Biff5TextsReadInTheirCodePage) {
    const struct {
        const char* file;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"biff5-1251.xls", {{"Имя", "Город"}, {"Иван Петров", "Москва, ул. Ленина 5"}}},
        {"biff5-1253.xls", {{"Όνομα", "Πόλη"}, {"Γιώργος", "Αθήνα, οδός Ερμού"}}},
        {"biff5-10000.xls", {{"Name", "City"}, {"René Müller", "Zürich Straße ©"}}},
        {"biff5-950.xls", {{"姓名", "地址"}, {"陳大文", "臺北市信義路五段"}}},
        {"biff5-932.xls", {{"名前", "住所"}, {"山田太郎", "東京都千代田区丸の内"}}},
        {"biff5-949.xls", {{"이름", "주소"}, {"김철수", "서울특별시 종로구"}}},
        {"biff5-1250.xls", {{"Jméno", "Město"}, {"Jiří Novák", "Brno, Šlapanická ř"}}},
        {"biff5-1258.xls", {{"Format", "Tên"}, {"Nguyễn Văn An", "Hà Nội, phố Huế"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Cells(OpenSheet((kFixtures / c.file).string())), c.rows) << c.file;

    // Vietnamese: the letter before a byte of no character stays before it.
    std::string broken = FileBytes(kFixtures / "biff5-1258.xls");
    const std::size_t format = broken.find("Format");
    ASSERT_NE(format, std::string::npos);
    broken[format + 3] = '\x81';
    EXPECT_EQ(OpenSheet(Write("broken-1258.xls", broken)).Cell(1, 1), "For\uFFFDat");

    // Mac Japanese, which the system's converter does not know.
    std::string unknown = FileBytes(kFixtures / "biff5-1251.xls");
    const std::size_t codePage = unknown.find(std::string("\x42\x00\x02\x00", 4));
    ASSERT_NE(codePage, std::string::npos);
    unknown.replace(codePage + 4, 2, Fields({{10001, 2}}));
    const qlktest::LogCapture log(folder_.Path());
    EXPECT_EQ(OpenSheet(Write("mac-japanese.xls", unknown)).Cell(2, 1), "Èâàí Ïåòðîâ");
    EXPECT_NE(log.Text().find("code page 10001"), std::string::npos) << log.Text();
}

// Workbooks encrypted with the default password in each form (fixtures/make_encrypted_workbooks.py,
// checked against LibreOffice) read as the workbooks they were made from; any other password, a
// verifier that does not match and a form not read here keep the refusal.
TEST_F(OldWorkbook, TheDefaultPasswordOpensEveryEncryptionForm) {
    const auto orders = Cells(OpenSheet((kFixtures / "orders-formulas.xls").string()));
    const auto biff5 = Cells(OpenSheet((kFixtures / "biff5.xls").string()));
    ASSERT_EQ(orders[1][0], "1234567890123456789");
    const struct {
        const char* file;
        const std::vector<std::vector<std::string>>& rows;
    } cases[] = {
        {"velvet-xor.xls", orders},
        {"velvet-rc4.xls", orders},
        {"velvet-cryptoapi.xls", orders},
        {"velvet-cryptoapi-40.xls", orders},
        {"velvet-cryptoapi-40-lo.xls", orders},
        {"velvet-biff5.xls", biff5},
    };
    for (const auto& c : cases) EXPECT_EQ(Cells(OpenSheet((kFixtures / c.file).string())), c.rows) << c.file;

    // The FILEPASS record follows the first BOF record of the stream, which starts the file's
    // first sector.
    auto changed = [&](const char* file, std::size_t at, const std::string& bytes) {
        std::string workbook = FileBytes(kFixtures / file);
        const std::size_t filePass = 512 + 4 + static_cast<unsigned char>(workbook[514]);
        EXPECT_EQ(workbook.substr(filePass, 2), std::string("\x2F\x00", 2)) << file;
        workbook.replace(filePass + 4 + at, bytes.size(), bytes);
        return Write(std::to_string(at) + "-" + file, workbook);
    };
    const std::string refused[] = {
        (kFixtures / "encrypted.xls").string(),                // LibreOffice's RC4 with the password "secret"
        changed("velvet-xor.xls", 4, "\x12\x34"),              // another password's verifier
        changed("velvet-rc4.xls", 22, "\xFF"),                 // a verifier that is not its hash's
        changed("velvet-cryptoapi.xls", 2, "\x05"),            // a version of no form read here
        changed("velvet-cryptoapi.xls", 22, "\x0E\x66"),       // AES, not RC4
        changed("velvet-cryptoapi.xls", 30, "\x30"),           // a key of 48 bits: no longer the file's key
        changed("velvet-biff5.xls", 2, std::string(2, '\0')),  // BIFF5's verifier
    };
    for (const std::string& path : refused) EXPECT_EQ(RefusalOf(path).kind(), Kind::Encrypted) << path;
}

// Formula records of the ids BIFF3 and BIFF4 gave them, which some writers put into BIFF8 files,
// read as formulas: their number, their text in the STRING record after them, their truth value.
TEST_F(OldWorkbook, FormulaRecordsOfOlderIdsReadAsFormulas) {
    const std::uint64_t number = 0x4043F33333333333, text = 0xFFFF000000000000, truth = 0xFFFF000000010001;
    for (const std::uint16_t id : {0x0006, 0x0206, 0x0406}) {
        XlsWorkbook book;
        book.cells = XlsWorkbook::Formula(0, 0, number, id) + XlsWorkbook::Formula(0, 1, text, id) +
                     BiffRecord(0x0207, qlktest::BiffString("ok")) + XlsWorkbook::Formula(0, 2, truth, id);
        const Sheet sheet = OpenSheet(Write("formulas.xls", book.Bytes()));
        EXPECT_EQ(Cells(sheet), (std::vector<std::vector<std::string>>{{"39.9", "ok", "TRUE"}})) << id;
    }
}

// A format code, or a cell's label, whose character count goes past its own record is read as far
// as the record goes, as spreadsheet programs read it; texts that CONTINUE records may go on and
// the cells' other fields keep their strict checks.
TEST_F(OldWorkbook, TextsCutShortByTheirOwnRecordAreReadAsFarAsTheyGo) {
    std::string wideCut = Fields({{2, 2}, {1, 1}}) + std::string("a\0b", 3);  // the second wide character cut
    const struct {
        const char* name;
        std::string format, label;
        const char* shown;
    } read[] = {
        {"format.xls", qlktest::BiffString("yyyy-mm-dd", 11), qlktest::BiffString("x"), "x"},
        {"label.xls", qlktest::BiffString("yyyy"), qlktest::BiffString("abc", 60000), "abc"},
        {"wide.xls", qlktest::BiffString("yyyy"), wideCut, "a"},
        {"no-flags.xls", qlktest::BiffString("yyyy"), Fields({{5, 2}}), ""},
    };
    for (const auto& c : read) {
        XlsWorkbook book;
        // Cell format 16 shows number format 164.
        book.globals = BiffRecord(0x041E, Fields({{164, 2}}) + c.format) +
                       BiffRecord(0x00E0, Fields({{0, 2}, {164, 2}, {1, 2}}) + std::string(14, '\0'));
        book.cells = XlsWorkbook::Number(0, 0, 45357, 16) + XlsWorkbook::Label(0, 1, c.label);
        const Sheet sheet = OpenSheet(Write(c.name, book.Bytes()));
        EXPECT_EQ(sheet.Cell(1, 1), "2024-03-06") << c.name;
        EXPECT_EQ(sheet.Cell(1, 2), c.shown) << c.name;
    }
    XlsWorkbook table, result, label;
    table.stringTable = BiffRecord(0x00FC, Fields({{1, 4}, {1, 4}}) + qlktest::BiffString("ab", 5));
    table.cells = XlsWorkbook::SharedText(0, 0, 0);
    result.cells = XlsWorkbook::Formula(0, 0, 0xFFFF000000000000) + BiffRecord(0x0207, qlktest::BiffString("ok", 9));
    label.cells = BiffRecord(0x0204, Fields({{0, 2}, {0, 2}, {15, 2}, {1, 1}}));  // its count cut
    const std::pair<const char*, const XlsWorkbook*> strict[] = {
        {"table.xls", &table}, {"result.xls", &result}, {"count.xls", &label}};
    for (const auto& [name, book] : strict)
        EXPECT_EQ(RefusalOf(Write(name, book->Bytes())).kind(), Kind::Damaged) << name;
}

// A sheet whose stream ends before its end record gives the rows there are, says it was cut short
// and leaves it in the log; a whole sheet says nothing.
TEST_F(OldWorkbook, ASheetEndingBeforeItsEndRecordGivesItsRowsAndSaysSo) {
    XlsWorkbook book;
    for (std::uint16_t row = 0; row < 3; ++row) book.cells += XlsWorkbook::Number(row, 0, row + 1);
    const qlktest::LogCapture log(folder_.Path());
    const Sheet whole = OpenSheet(Write("whole.xls", book.Bytes()));
    EXPECT_FALSE(whole.CutShort());
    EXPECT_EQ(log.Text().find("end record"), std::string::npos);
    book.sheetEnd = false;
    const Sheet cut = OpenSheet(Write("cut.xls", book.Bytes()));
    EXPECT_TRUE(cut.CutShort());
    EXPECT_EQ(Cells(cut), Cells(whole));
    EXPECT_NE(log.Text().find("3 rows were read"), std::string::npos) << log.Text();
}

// How a format shows a date or a time: one rule for both workbook roads.
TEST(NumberFormats, DateTimeAndElapsedFormats) {
    using Form = DateForm;
    const std::pair<const char*, Form> codes[] = {
        {"yyyy-mm-dd", {Form::Date, 1}},
        {"yyyy/m/d h:mm", {Form::Date, 1}},
        {"h:mm", {Form::TimeOfDay, 1}},
        {"hh:mm:ss", {Form::TimeOfDay, 1}},
        {"h:mm AM/PM", {Form::TimeOfDay, 1}},
        {"[$-F400]h:mm:ss AM/PM", {Form::TimeOfDay, 1}},
        {"[h]:mm:ss", {Form::ElapsedHours, 1}},
        {"[hh]:mm", {Form::ElapsedHours, 2}},
        {"[mm]:ss", {Form::ElapsedMinutes, 2}},
        {"[s]", {Form::ElapsedSeconds, 1}},
        {"[Red][h]:mm", {Form::ElapsedHours, 1}},
        {"mm:ss", {Form::TimeOfDay, 1}},
        {"0.00", {}},
        {"mmm", {}},
        {"[Red]0.00", {}},
        {"\"days\" 0", {}},
        {"0.00E+00", {}},
        {"General", {}},
    };
    for (const auto& [code, form] : codes) EXPECT_EQ(qlk::sheet::DateFormOfCode(code), form) << code;
    const std::pair<int, Form> builtIn[] = {{14, {Form::Date, 1}},
                                            {22, {Form::Date, 1}},
                                            {20, {Form::TimeOfDay, 1}},
                                            {32, {Form::TimeOfDay, 1}},
                                            {46, {Form::ElapsedHours, 1}},
                                            {31, {Form::Date, 1}},
                                            {2, {}},
                                            {49, {}}};
    for (const auto& [id, form] : builtIn) EXPECT_EQ(qlk::sheet::BuiltInDateForm(id), form) << id;

    using qlk::sheet::DateText;
    const struct {
        double serial;
        Form form;
        const char* text;
    } texts[] = {
        {0.354166666664, {Form::TimeOfDay, 1}, "08:30:00"},
        {0, {Form::TimeOfDay, 1}, "00:00:00"},
        // A time format over a value of a day or more: the value's date stays.
        {45357.354166666664, {Form::TimeOfDay, 1}, "2024-03-06 08:30:00"},
        {39066, {Form::TimeOfDay, 1}, "2006-12-15"},
        {1.5, {Form::ElapsedHours, 1}, "36:00:00"},
        {0.25, {Form::ElapsedHours, 1}, "6:00:00"},
        {0.25, {Form::ElapsedHours, 2}, "06:00:00"},
        {1.5, {Form::ElapsedMinutes, 2}, "2160:00"},
        {0.00104166666, {Form::ElapsedMinutes, 2}, "01:30"},
        {0.00104166666, {Form::ElapsedSeconds, 1}, "90"},
        {-0.5, {Form::ElapsedHours, 1}, "-0.5"},
    };
    for (const auto& t : texts) EXPECT_EQ(DateText(t.serial, false, t.form), t.text) << t.serial;
    EXPECT_EQ(DateText(1.5, true, {Form::ElapsedHours, 1}), "36:00:00") << "elapsed time counts no date system";
    EXPECT_EQ(DateText(0.5, true, {Form::TimeOfDay, 1}), "12:00:00");
    EXPECT_EQ(DateText(1.5, true, {Form::TimeOfDay, 1}), "1904-01-02 12:00:00");
    // The channel's byte of every form, and of a byte no form has.
    for (const Form form : {Form{Form::Date, 1}, Form{Form::TimeOfDay, 1}, Form{Form::ElapsedMinutes, 2}})
        EXPECT_EQ(Form::FromByte(form.Byte()), form);
    EXPECT_EQ(Form::FromByte(0x0F), (Form{Form::Date, 1}));
}

// Times and elapsed times in own and built-in formats read alike on the .xls and the .xlsx road.
TEST_F(OldWorkbook, TimesReadAsTheirFormatShowsThemOnBothRoads) {
    const std::vector<std::vector<std::string>> shown = {
        {"2024-03-06 08:30:00", "36:00:00", "2160:00", "08:30:00", "36:00:00"}};
    XlsWorkbook xls;
    // Cell formats 16 to 20: own formats 164 to 166, built-in 20 (h:mm) and 46 ([h]:mm:ss).
    const std::pair<std::uint64_t, const char*> codes[] = {{164, "h:mm"}, {165, "[h]:mm:ss"}, {166, "[mm]:ss"}};
    for (const auto& [id, code] : codes)
        xls.globals += BiffRecord(0x041E, Fields({{id, 2}}) + qlktest::BiffString(code));
    for (const int format : {164, 165, 166, 20, 46})
        xls.globals += BiffRecord(
            0x00E0, Fields({{0, 2}, {static_cast<std::uint64_t>(format), 2}, {1, 2}}) + std::string(14, '\0'));
    const double values[] = {45357.354166666664, 1.5, 1.5, 0.354166666664, 1.5};
    for (std::uint16_t i = 0; i < 5; ++i)
        xls.cells += XlsWorkbook::Number(0, i, values[i], static_cast<std::uint16_t>(16 + i));
    EXPECT_EQ(Cells(OpenSheet(Write("times.xls", xls.Bytes()))), shown);

    qlktest::XlsxWorkbook xlsx;
    xlsx.numberFormats =
        "<numFmt numFmtId=\"164\" formatCode=\"h:mm\"/><numFmt numFmtId=\"165\" "
        "formatCode=\"[h]:mm:ss\"/><numFmt numFmtId=\"166\" formatCode=\"[mm]:ss\"/>";
    xlsx.cellFormats =
        "<xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/>"
        "<xf numFmtId=\"20\"/><xf numFmtId=\"46\"/>";
    std::string row = "<row r=\"1\">";
    for (int i = 0; i < 5; ++i)
        row += "<c s=\"" + std::to_string(i + 1) + "\"><v>" + std::to_string(values[i]) + "</v></c>";
    xlsx.sheets = {row + "</row>"};
    xlsx.Write(folder_.File("times.xlsx"));
    EXPECT_EQ(Cells(OpenSheet(folder_.File("times.xlsx").string())), shown);
}

// LibreOffice's workbooks (fixtures/make_office_workbooks.py) with a date and its time under
// '"until" h:mm' and 'h:mm AM/PM' keep the date; a time alone stays a time of day.
TEST(NumberFormats, ATimeFormatOverADayOrMoreKeepsTheDateOnBothRoads) {
    const std::vector<std::vector<std::string>> read = {
        {"签收时间", "下单时间", "时间", "时长"},
        {"2006-12-15 18:48:00", "1933-10-18 16:17:37", "08:30:00", "36:00:00"}};
    for (const char* file : {"times-over-dates.xls", "times-over-dates.xlsx"})
        EXPECT_EQ(Cells(OpenSheet((kFixtures / file).string())), read) << file;
}

// Built-in formats 27 to 36 and 50 to 58 that no FORMAT record defines, in BIFF5 workbooks of four
// code pages (fixtures/make_office_workbooks.py): each reads as its language shows it. Whole days
// and a date with its time read alike in a date or a time format; 18:00 alone tells them apart.
TEST_F(OldWorkbook, BuiltInFormatsReadInTheWorkbooksLanguage) {
    const std::vector<int> builtIn = {27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 50, 51, 52, 53, 54, 55, 56, 57, 58};
    const struct {
        const char* file;
        std::vector<int> times;
    } cases[] = {
        {"builtin-932.xls", {32, 33}},
        {"builtin-949.xls", {32, 33}},
        {"builtin-950.xls", {32, 33, 34, 35, 52, 53, 55, 56}},
        {"builtin-936.xls", {32, 33, 34, 35, 55, 56}},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<std::string>> rows(4);
        for (const int id : builtIn) {
            const bool time = std::find(c.times.begin(), c.times.end(), id) != c.times.end();
            rows[0].push_back(std::to_string(id));
            rows[1].push_back("2002-07-01");
            rows[2].push_back("2002-07-01 18:00:00");
            rows[3].push_back(time ? "18:00:00" : "1899-12-30 18:00:00");
        }
        EXPECT_EQ(Cells(OpenSheet((kFixtures / c.file).string())), rows) << c.file;
    }

    // An .xlsx names no code page: its built-in formats read as Chinese.
    qlktest::XlsxWorkbook xlsx;
    xlsx.cellFormats = "<xf numFmtId=\"0\"/><xf numFmtId=\"56\"/><xf numFmtId=\"52\"/>";
    xlsx.sheets = {"<row r=\"1\"><c s=\"1\"><v>0.75</v></c><c s=\"2\"><v>0.75</v></c></row>"};
    xlsx.Write(folder_.File("built-in.xlsx"));
    EXPECT_EQ(Cells(OpenSheet(folder_.File("built-in.xlsx").string())),
              (std::vector<std::vector<std::string>>{{"18:00:00", "1899-12-30 18:00:00"}}));
}

// The reader program's records read alike in pieces of any size, each piece holding any part of a
// record; a text past its limit is refused once its bytes came, or as cut short when they do not.
TEST(XlsChannel, TheReadersRecordsAreTakenInPiecesOfAnySize) {
    auto cell = [](char kind, std::uint32_t row, std::uint32_t column, const std::string& rest) {
        return kind + Fields({{row, 4}, {column, 4}}) + rest;
    };
    auto text = [](const std::string& bytes) { return Fields({{bytes.size(), 4}}) + bytes; };
    const std::string records = 'S' + text("甲") + 'C' + Fields({{10001, 2}}) + cell('L', 0, 0, Fields({{0, 4}})) +
                                cell('A', 0, 1, Fields({{0x3FF8000000000000, 8}, {0, 1}, {0x13, 1}})) +
                                cell('T', 1, 0, text(std::string(300, 'x'))) +
                                cell('N', 1, 1, Fields({{0x4043F33333333333, 8}})) + "XD";
    const Sheet whole = qlk::sheet::xls::ReadChannel(records, {});
    EXPECT_EQ(Cells(whole),
              (std::vector<std::vector<std::string>>{{"甲", "36:00:00"}, {std::string(300, 'x'), "39.9"}}));
    EXPECT_TRUE(whole.CutShort());
    const qlk::sheet::SheetLimits defaults;
    for (std::size_t size = 1; size <= records.size(); ++size) {
        qlk::sheet::xls::ChannelReader reader(defaults);
        for (std::size_t at = 0; at < records.size(); at += size)
            reader.Take(std::string_view(records).substr(at, size));
        EXPECT_EQ(Cells(reader.Finish()), Cells(whole)) << "pieces of " << size;
    }
    qlk::sheet::SheetLimits limits;
    limits.textBytes = 100;
    const std::string overlong = cell('T', 0, 0, text(std::string(101, 'x')));
    for (std::size_t size : {1, 7, 200}) {
        qlk::sheet::xls::ChannelReader reader(limits);
        try {
            for (std::size_t at = 0; at < overlong.size(); at += size)
                reader.Take(std::string_view(overlong).substr(at, size));
            ADD_FAILURE() << "an overlong text was taken in pieces of " << size;
        } catch (const SheetError& e) {
            EXPECT_EQ(e.limit(), SheetError::Limit::TextBytes) << size;
        }
        qlk::sheet::xls::ChannelReader cut(limits);
        cut.Take(std::string_view(overlong).substr(0, 60));
        try {
            cut.Finish();
            ADD_FAILURE() << "records cut short were read";
        } catch (const SheetError& e) {
            EXPECT_EQ(e.kind(), Kind::Damaged) << e.what();
        }
    }
}

}  // namespace
}  // namespace oldworkbook
