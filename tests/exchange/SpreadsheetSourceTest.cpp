// The spreadsheet road's source and proposal: the CSV file's encoding, rows, header and
// marketplace, the header row of a workbook and the keyword rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "exchange/domain/CellsOverLines.h"
#include "exchange/domain/ColumnRecognition.h"
#include "exchange/domain/CsvSource.h"
#include "exchange/domain/FormulasWithoutResult.h"
#include "exchange/domain/RowImporter.h"
#include "exchange/domain/SheetRowShapes.h"
#include "platform/sheet/DelimitedText.h"
#include "platform/sheet/SheetReader.h"
#include "platform/text/Gbk.h"
#include "support/ProgramFolder.h"

namespace {

TEST(SpreadsheetSource, CsvRowsHeaderAndMarketplace) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    struct Case {
        const char* name;
        std::string bytes;
        const char* headerLine;
        const char* platform;
        int dataColumns;  // cells of the first data row
    } cases[] = {
        {"plain LF", "订单号,收件人,地址\n1,张三,北京\n", "订单号,收件人,地址,", "OTHERS", 3},
        {"plain CR LF", "订单号,收件人,地址\r\n1,张三,北京\r\n", "订单号,收件人,地址,", "OTHERS", 3},
        {"trailing commas", "订单号,收件人,地址,\r\n1,张三,北京,\r\n", "订单号,收件人,地址,", "OTHERS", 3},
        {"no line feed", "订单号,收件人,地址", "订单号,收件人,地址,", "OTHERS", 0},
        {"BOM", "\xEF\xBB\xBF订单号,收件人\r\n1,张三\r\n", "订单号,收件人,", "OTHERS", 2},
        {"quoted header", "\"订单号\",\"收件人\"\r\n\"1\",\"张,三\"\r\n", "订单号,收件人,", "OTHERS", 2},
        {"JD", "订单号,京东价,商品名称\r\n1,9.9,书\r\n", "订单号,京东价,商品名称,", "JD", 3},
        {"Pinduoduo", "商品,订单号,拼单成功时间\r\n书,1,2024\r\n", "商品,订单号,拼单成功时间,", "PIN_DUO_DUO", 3},
        {"not at the start", "订单号,商品,拼单成功时间\r\n1,书,2024\r\n", "订单号,商品,拼单成功时间,", "OTHERS", 3},
    };
    for (const Case& c : cases) {
        const std::string path = folder.File("source.csv").string();
        const bool utf8 = std::string(c.name) == "BOM";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << (utf8 ? c.bytes : qlk::gbk::FromUtf8(c.bytes));
        const auto source = qlk::exchange::ReadCsvSource(path);
        EXPECT_EQ(source.headerLine, c.headerLine) << c.name;
        EXPECT_EQ(source.platform, c.platform) << c.name;
        EXPECT_EQ(source.rows.ColumnCount(2), c.dataColumns) << c.name;
    }
}

// A byte-order mark vouches for UTF-8 unless GBK follows it at once (an editor also puts one
// before GBK); a byte that is no UTF-8 further on spoils only its own cell.
TEST(SpreadsheetSource, TheTextIsDecodedByWhatFollowsAByteOrderMark) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    const std::string path = folder.File("source.csv").string();
    const std::string utf8 = "订单号,收件人\r\n1,张三\r\n";
    const std::string gbk = qlk::gbk::FromUtf8(utf8);
    const std::pair<const char*, std::string> cases[] = {
        {"mark and UTF-8", "\xEF\xBB\xBF" + utf8},
        {"mark and GBK", "\xEF\xBB\xBF" + gbk},
        {"UTF-8", utf8},
        {"GBK", gbk},
    };
    for (const auto& [what, bytes] : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        const auto source = qlk::exchange::ReadCsvSource(path);
        EXPECT_EQ(source.headerLine, "订单号,收件人,") << what;
        EXPECT_EQ(source.rows.Cell(2, 2), "张三") << what;
    }

    // A spreadsheet program's UTF-8 export with one stray byte in a remark further on.
    std::string stray = "\xEF\xBB\xBF订单号,收件人,备注\r\n";
    for (int n = 1; n <= 5; ++n) stray += std::to_string(n) + ",张三,加急\r\n";
    stray +=
        "6,李四,显示器\xFF"
        "27寸\r\n7,王五,\r\n";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << stray;
    const auto source = qlk::exchange::ReadCsvSource(path);
    EXPECT_EQ(source.headerLine, "订单号,收件人,备注,");
    EXPECT_EQ(source.rows.Cell(7, 2), "李四");
    EXPECT_EQ(source.rows.Cell(7, 3), "显示器\uFFFD27寸");
    EXPECT_EQ(source.rows.Cell(8, 2), "王五");
}

TEST(SpreadsheetSource, HostileCsvFilesAreRefusedBeforeTheyTakeMemory) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    const std::string path = folder.File("hostile.csv").string();
    const struct {
        const char* what;
        std::string bytes;
        std::uint64_t fileBytes;
    } cases[] = {
        {"one byte past the size limit", "订单号\r\n" + std::string(1000, 'a'), 1000},
        {"a line of 30 MB of commas", "订单号\r\n" + std::string(30u << 20, ','), 64u << 20},
    };
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        try {
            qlk::exchange::ReadCsvSource(path, {.fileBytes = c.fileBytes});
            ADD_FAILURE() << c.what << " was read";
        } catch (const qlk::sheet::SheetError& e) {
            EXPECT_EQ(e.kind(), qlk::sheet::SheetError::Kind::TooLarge) << c.what;
        }
    }
}

TEST(SpreadsheetSource, StrayBytesAndUnclosedQuotesKeepEveryRow) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    const std::string path = folder.File("orders.csv").string();
    std::string unclosed = qlk::gbk::FromUtf8("订单号,备注\r\n0,\"急件\r\n");
    for (int n = 1; n <= 50; ++n) unclosed += std::to_string(n) + ",x\r\n";
    const struct {
        const char* what;
        std::string bytes;
        int rows;
        std::vector<std::string> second;  // the first data row
    } cases[] = {
        {"a bad byte before a comma and a line feed",
         qlk::gbk::FromUtf8("订单号,收件人,备注\r\n") + "1,Caf\xE9,x\xE9\n2,y,z\n",
         3,
         {"1", "Caf\uFFFD", "x\uFFFD"}},
        {"an unclosed quote", unclosed, 52, {"0", "\"急件"}},
    };
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        const auto source = qlk::exchange::ReadCsvSource(path);
        EXPECT_EQ(source.rows.RowCount(), c.rows) << c.what;
        for (std::size_t column = 0; column < c.second.size(); ++column)
            EXPECT_EQ(source.rows.Cell(2, static_cast<int>(column) + 1), c.second[column]) << c.what;
    }
}

// A stray quote with a quote 30 orders on makes one cell of them, named by its lines for the
// user to be asked; a title line of two fields or a header narrower than its rows is no stray
// quote; a cell's bound counts its bytes once decoded; a remark on two lines stays one cell.
TEST(SpreadsheetSource, StrayQuotesAreNamedAndLongCellsRefused) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    const std::string path = folder.File("orders.csv").string();
    std::string stray = "订单号,品名,备注\r\n0,书,\"急件\r\n";
    for (int n = 1; n <= 30; ++n) stray += std::to_string(n) + ",书,x\r\n";
    stray += "31,显示器27\",x\r\n32,书,x\r\n";
    const std::string title =
        "店铺订单导出,2024-01-01\r\n订单号,收件人,地址\r\n1,张三,\"北京市\r\n朝阳区\"\r\n2,李四,上海市\r\n";
    const std::string narrow = "订单号,收件人\r\n1,张三,\"第一行\r\n第二行\",x\r\n2,李四,y,z\r\n";
    const struct {
        const char* what;
        std::string lines;
        int rows;
        std::optional<qlk::sheet::Sheet::CellOverLines> first;
    } cases[] = {
        {"a stray quote", stray, 3, qlk::sheet::Sheet::CellOverLines{{2, 3}, 2, 33}},
        {"a title line of two fields", title, 4, std::nullopt},
        {"a header narrower than its rows", narrow, 3, std::nullopt},
    };
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << qlk::gbk::FromUtf8(c.lines);
        const auto source = qlk::exchange::ReadCsvSource(path);
        EXPECT_EQ(source.rows.RowCount(), c.rows) << c.what;
        ASSERT_EQ(source.rows.FirstCellOverLines().has_value(), c.first.has_value()) << c.what;
        if (!c.first) continue;
        const auto& first = *source.rows.FirstCellOverLines();
        EXPECT_EQ(first.cell, c.first->cell) << c.what;
        EXPECT_EQ(std::make_pair(first.firstLine, first.lastLine),
                  std::make_pair(c.first->firstLine, c.first->lastLine))
            << c.what;
        EXPECT_EQ(source.rows.CellsOverLines(), 1u) << c.what;
    }

    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << qlk::gbk::FromUtf8("订单号,备注\r\n1,\"第一行\r\n第二行\"\r\n2,") << std::string(2000, '\xB0');
    // 2,000 GBK bytes, 3,000 once decoded.
    try {
        qlk::exchange::ReadCsvSource(path, {.textBytes = 2999});
        ADD_FAILURE() << "a cell past its bound was read";
    } catch (const qlk::sheet::SheetError& e) {
        EXPECT_EQ(e.limit(), qlk::sheet::SheetError::Limit::TextBytes) << e.what();
        EXPECT_EQ(e.bound(), 2999u);
    }
    const auto source = qlk::exchange::ReadCsvSource(path, {.textBytes = 3000});
    EXPECT_EQ(source.rows.Cell(2, 2), "第一行\r\n第二行");
    EXPECT_TRUE(source.rows.Cell(3, 2) == qlk::gbk::ToUtf8(std::string(2000, '\xB0'))) << "decoded whole";
    EXPECT_EQ(source.rows.Cell(3, 2).size(), 3000u);
}

// Files that LibreOffice and Python's csv module write (fixtures/make_csv_fixtures.py): cells over
// lines, commas on their lines and empty last fields read as written, every record kept.
TEST(SpreadsheetSource, CellsOverLinesAsSpreadsheetProgramsWriteThem) {
    const std::filesystem::path files = std::filesystem::path(__FILE__).parent_path() / "fixtures";
    using Cells = std::vector<std::vector<std::string>>;
    std::string eleven, longRemark;
    for (int n = 1; n <= 11; ++n) eleven += (n > 1 ? "\n第" : "第") + std::to_string(n) + "行";
    for (int n = 1; n <= 300; ++n)
        longRemark += (n > 1 ? "\n备注第" : "备注第") + std::to_string(n) + "行：请在工作日送达，谢谢";
    const Cells twoColumns = {{"收件人", "地址"},
                              {"张三", "浙江省杭州市\n西湖区文三路1号,2单元\n302室"},
                              {"李四", "北京市朝阳区建国路88号"},
                              {"王五", "上海市浦东新区\n世纪大道1号,B座\n1001"},
                              {"赵六", "广东省广州市天河区体育西路1号"}};
    const Cells longCells = {{"订单号", "收件人", "备注"},
                             {"1", "张三", eleven},
                             {"2", "李四", ""},
                             {"3", "王五", longRemark},
                             {"4", "赵六", "普通"}};
    const Cells emptyLast = {{"订单号", "收件人", "地址", ""},
                             {"1", "张三", "北京市朝阳区", ""},
                             {"2", "李四", "上海市浦东新区", ""},
                             {"3", "王五", "浙江省杭州市\n西湖区", ""},
                             {"4", "赵六", "江苏省南京市", "加急"}};
    const std::pair<const char*, const Cells&> cases[] = {
        {"two-columns-libreoffice.csv", twoColumns}, {"two-columns-python.csv", twoColumns},
        {"long-cells-libreoffice.csv", longCells},   {"empty-last-python.csv", emptyLast},
        {"empty-last-libreoffice.csv", emptyLast},
    };
    for (const auto& [name, cells] : cases) {
        SCOPED_TRACE(name);
        const auto source = qlk::exchange::ReadCsvSource((files / name).string());
        ASSERT_EQ(source.rows.RowCount(), static_cast<int>(cells.size()));
        for (std::size_t row = 0; row < cells.size(); ++row)
            for (std::size_t column = 0; column < cells[row].size(); ++column)
                EXPECT_EQ(source.rows.Cell(static_cast<int>(row) + 1, static_cast<int>(column) + 1), cells[row][column])
                    << row + 1 << "," << column + 1;
    }
    EXPECT_GT(longRemark.size(), 8u << 10);
}

// Exports of LibreOffice, Gnumeric and Python's csv module whose cells over lines hold commas,
// fewer on a line than a record has or a line of only commas, beside goods lines under their
// orders' head rows, are read whole and not asked about; files of writers that
// double no quote, whose quoted cell runs into the next order, are (fixtures/make_csv_fixtures.py).
TEST(SpreadsheetSource, CellsOverLinesOfRealWritersAskedAboutWhereTheyMayHoldOrders) {
    const std::filesystem::path files = std::filesystem::path(__FILE__).parent_path() / "fixtures";
    using qlk::sheet::Sheet;
    const struct {
        const char* name;
        int rows;
        std::optional<Sheet::CellOverLines> first;
        std::vector<std::string> second;  // the first order's cells
    } cases[] = {
        {"commas-over-lines-libreoffice.csv",
         5,
         std::nullopt,
         {"T1001", "张三", "13800000001", "浙江省杭州市西湖区\n文三路1号,2单元\n302室", "保温杯,500ml", "2",
          "周末不收,工作日送\n谢谢"}},
        {"commas-over-lines-gnumeric.csv",
         5,
         std::nullopt,
         {"T1001", "张三", "13800000001", "浙江省杭州市西湖区\n文三路1号,2单元\n302室"}},
        {"commas-over-lines-python.csv",
         5,
         std::nullopt,
         {"T1001", "张三", "13800000001", "浙江省杭州市西湖区\n文三路1号,2单元\n302室"}},
        {"goods-lines-libreoffice.csv",
         7,
         std::nullopt,
         {"T202404001", "张三", "13800000001", "浙江省杭州市西湖区\n文三路1号", "保温杯", "2",
          "周末不收\n,,,,,,\n谢谢"}},
        {"goods-lines-python.csv",
         7,
         std::nullopt,
         {"T202404001", "张三", "13800000001", "浙江省杭州市西湖区\n文三路1号", "保温杯", "2",
          "周末不收\n,,,,,,\n谢谢"}},
        {"remark-ending-in-quote-naive.csv",
         5,
         Sheet::CellOverLines{{2, 6}, 2, 3},
         {"T2001", "张三", "13800000001", "保温杯", "2", "他说\"要红色的\"\r\n\"T2002", "李四"}},
        {"doubled-quote-before-comma.csv",
         4,
         Sheet::CellOverLines{{3, 3}, 3, 4},
         {"T3001", "杭州", "浙江", "30.27,120.15"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = qlk::exchange::ReadCsvSource((files / c.name).string());
        EXPECT_EQ(source.rows.RowCount(), c.rows);
        for (std::size_t column = 0; column < c.second.size(); ++column)
            EXPECT_EQ(source.rows.Cell(2, static_cast<int>(column) + 1), c.second[column]) << column + 1;
        ASSERT_EQ(source.rows.FirstCellOverLines().has_value(), c.first.has_value());
        if (!c.first) continue;
        const auto& first = *source.rows.FirstCellOverLines();
        EXPECT_EQ(first.cell, c.first->cell);
        EXPECT_EQ(std::make_pair(first.firstLine, first.lastLine),
                  std::make_pair(c.first->firstLine, c.first->lastLine));
        EXPECT_EQ(source.rows.CellsOverLines(), 1u);
    }
}

// A tab-separated text as a writer makes it, with the orders it holds: Excel's (CR LF records,
// cells over lines quoted) or a program's that quotes nothing (a cell's LF as typed), its remark
// column last or among the others, remarks now and then typed over two lines unquoted (the next
// line naming another buyer and a phone), phones of the shapes sellers type.
struct TabText {
    std::string text;
    int orders = 0;
    bool wellFormed = true;  // every cell over lines quoted
    std::string what;
};

TabText MakeTabText(std::mt19937& random) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    static const std::vector<std::vector<std::string>> headers = {
        {"订单号", "收件人", "电话", "地址", "商品", "数量", "备注"},
        {"订单号", "收件人", "电话", "地址", "备注", "商品", "数量"},
        {"收件人", "电话", "备注", "地址", "商品", "数量"}};
    static const char* phones[] = {"1380000{}", "1380000{}转1234", "无", "0571-8800{} 13912345678",
                                   "138****{}", "１３８００００{}"};
    static const char* typed[] = {"改收件人\n李四,13912345678", "周末不收\n放门卫", "请尽快发货\n谢谢",
                                  "备用电话\n13987654321"};
    TabText file;
    const std::vector<std::string>& header = headers[static_cast<std::size_t>(pick(3))];
    const bool excel = pick(2) == 0;
    const int typedRate = pick(3);  // none, now and then, often
    file.orders = 4 + pick(30);
    file.what = std::string(excel ? "Excel" : "unquoted") + ", remark column " +
                std::to_string(std::find(header.begin(), header.end(), "备注") - header.begin() + 1);
    // A cell over lines is quoted where Excel wrote it, not where a hand typed it in after.
    auto line = [&](const std::vector<std::string>& cells, bool typedIn) {
        std::string text;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const bool quote = excel && !typedIn && cells[c].find('\n') != std::string::npos;
            text += (c > 0 ? "\t" : "") + (quote ? "\"" + cells[c] + "\"" : cells[c]);
        }
        return text + "\r\n";
    };
    file.text = line(header, false);
    for (int n = 1; n <= file.orders; ++n) {
        const std::string i = std::to_string(1000 + n);
        std::string phone = phones[pick(6)];
        if (const auto at = phone.find("{}"); at != std::string::npos) phone.replace(at, 2, i);
        std::string remark = pick(5) == 0 ? "送货上门" : "";
        bool typedIn = false;
        if (typedRate > 0 && pick(typedRate == 1 ? 12 : 3) == 0) {
            remark = typed[pick(4)];
            typedIn = pick(2) == 0;
            file.wellFormed = file.wellFormed && excel && !typedIn;
        }
        std::vector<std::string> cells;
        for (const std::string& column : header)
            cells.push_back(column == "订单号"   ? "T2023" + i
                            : column == "收件人" ? "客" + i
                            : column == "电话"   ? phone
                            : column == "地址"   ? "浙江省杭州市西湖区文三路" + i + "号"
                            : column == "商品"   ? "毛巾"
                            : column == "数量"   ? std::to_string(1 + pick(3))
                                                 : remark);
        file.text += line(cells, typedIn);
    }
    return file;
}

// A line break inside a tab text's cell is weighed on the whole file, as the fixed road weighs
// its own: a text read as its writer meant it is not asked about, and where a break may end an
// order or stand in a remark typed over lines the seller is asked before anything is stored, with
// the orders each reading truly gives; no order is lost or made up unasked.
TEST(SpreadsheetSource, ALineBreakInATabTextIsWeighedOnTheWholeFileAndAskedWhereItReadsBothWays) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    const std::string path = folder.File("orders.txt").string();
    std::mt19937 random(117);
    for (int n = 0; n < 300; ++n) {
        const TabText file = MakeTabText(random);
        SCOPED_TRACE(std::to_string(n) + ": " + file.what + "\n" + file.text);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << file.text;
        const qlk::sheet::Sheet sheet = qlk::sheet::OpenSheet(path);
        std::optional<qlk::sheet::Sheet> joined;
        if (sheet.LoneBreaks().Any()) joined = qlk::sheet::OpenTextSheetKeeping(path, {}, sheet.LoneBreaks().breaks);
        const int headerRow = qlk::exchange::FindHeaderRow(sheet);
        std::string platform = "OTHERS";
        const auto proposal = qlk::exchange::RecognizeColumns(sheet, headerRow, platform);
        const int columns = static_cast<int>(proposal.headers.size());
        std::vector<qlk::exchange::ReadingQuestion> asked;
        bool takeJoined = false;
        ASSERT_TRUE(qlk::exchange::SettleSheetDoubts(
            sheet, joined ? &*joined : nullptr, headerRow, proposal.headers, columns,
            [&](const qlk::exchange::ReadingQuestion& question) -> std::optional<bool> {
                asked.push_back(question);
                return true;
            },
            takeJoined));
        const int rows = qlk::exchange::RowsToImport(sheet, headerRow + 1, columns);
        if (asked.empty()) {
            EXPECT_EQ(rows, file.orders) << "read otherwise without a question";
            continue;
        }
        EXPECT_FALSE(file.wellFormed) << "asked about a text read as its writer meant it:\n" << asked[0].text;
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].orders, rows);
        EXPECT_TRUE(asked[0].orders == file.orders || asked[0].other == file.orders)
            << asked[0].orders << " or " << asked[0].other << " of " << file.orders;
        if (asked[0].other == file.orders) {
            EXPECT_EQ(qlk::exchange::RowsToImport(*joined, headerRow + 1, columns), file.orders);
        }
    }
}

// An array formula openpyxl left without its results (tests/platform/sheet/fixtures) counts the
// cells it fills in the columns imported, below the header and up to the sheet's last row.
TEST(SpreadsheetSource, AnArrayFormulaWithoutResultsCountsTheCellsItFills) {
    const qlk::sheet::Sheet sheet = qlk::sheet::OpenSheet((std::filesystem::path(__FILE__).parent_path().parent_path() /
                                                           "platform/sheet/fixtures" / "orders-array-uncalculated.xlsx")
                                                              .string());
    const std::vector<std::string> headers = {"订单号", "收件人", "收货地址", "单价", "数量", "付款总额", "运费"};
    const std::vector<std::string> all = {"订单号", "姓名", "地址", "单价", "数量", "付款总额", "运费"};
    std::vector<std::string> noTotal = all, noFreight = all, neither = all;
    noTotal[5] = noFreight[6] = neither[5] = neither[6] = "";
    const struct {
        const char* name;
        int headerRow;
        std::vector<std::string> mapping;
        std::int64_t count;
        int row;
        const char* header;
    } cases[] = {
        {"every column", 1, all, 4, 2, "付款总额"},
        {"付款总额 not imported", 1, noTotal, 1, 3, "运费"},
        {"运费 not imported", 1, noFreight, 3, 2, "付款总额"},
        {"neither", 1, neither, 0, 0, ""},
        {"header on row 3", 3, all, 1, 4, "付款总额"},
        {"columns past the mapping", 1, {"订单号", "姓名"}, 0, 0, ""},
    };
    for (const auto& c : cases) {
        const qlk::exchange::FormulasWithoutResultInImport found =
            qlk::exchange::FormulasWithoutResult(sheet, c.headerRow, c.mapping, headers);
        EXPECT_EQ(found.count, c.count) << c.name;
        EXPECT_EQ(found.row, c.row) << c.name;
        EXPECT_EQ(found.header, c.header) << c.name;
    }
    EXPECT_EQ(qlk::exchange::FormulasWithoutResultText(qlk::exchange::FormulasWithoutResult(sheet, 1, all, headers)),
              "表格中有4个公式单元格没有计算结果（如付款总额列第2行），请用表格软件打开并保存后再导入。");
}

TEST(SpreadsheetSource, HeaderRowOfAWorkbook) {
    using qlk::sheet::Sheet;
    const Sheet title({{"店铺订单导出"}, {"订单号", "收货地址", "数量"}, {"1", "北京", "2"}});
    EXPECT_EQ(qlk::exchange::FindHeaderRow(title), 2);
    const Sheet noAddress({{"说明"}, {"订单号", "姓名"}, {"a", "b", "c"}, {"x", "y", "z"}});
    EXPECT_EQ(qlk::exchange::FindHeaderRow(noAddress), 3) << "the longest run wins, the earliest on a tie";
    const Sheet lateAddress({{"订单号", "", "地址"}, {"a", "b"}});
    EXPECT_EQ(qlk::exchange::FindHeaderRow(lateAddress), 2) << "地址 after an empty cell does not count";
}

// A header merged across two columns (fixtures/make_merged_orders.py) is one header: the columns
// after it are read and mapped, its own field goes to its first column and the one it covers is
// left unmapped.
TEST(ColumnRecognition, AHeaderMergedAcrossColumnsDoesNotEndTheHeaders) {
    const std::filesystem::path files = std::filesystem::path(__FILE__).parent_path() / "fixtures";
    for (const char* file : {"orders-merged-goods-header.xlsx", "orders-merged-goods-header.xls"}) {
        const qlk::sheet::Sheet sheet = qlk::sheet::OpenSheet((files / file).string());
        ASSERT_EQ(qlk::exchange::FindHeaderRow(sheet), 1) << file;
        std::string platform = "OTHERS";
        const auto mapping = qlk::exchange::RecognizeColumns(sheet, 1, platform);
        ASSERT_EQ(mapping.columns,
                  (std::vector<std::string>{"订单号", "姓名", "电话", "地址", "品名", "", "数量", "付款总额"}))
            << file;
        EXPECT_EQ(mapping.lines[5], "商品名称 =>") << file;
    }
    const qlk::sheet::Sheet plain({{"订单号", "收件人", "", "地址"}});
    std::string platform = "OTHERS";
    EXPECT_EQ(qlk::exchange::RecognizeColumns(plain, 1, platform).headers.size(), 2u)
        << "an empty header no merge covers still ends them";
}

// Each header alone, and the columns its line and field get.
TEST(ColumnRecognition, KeywordRules) {
    struct Case {
        std::vector<std::string> headers;
        std::vector<std::string> columns;
    } cases[] = {
        {{"收货人", "收货人姓名"}, {"姓名", ""}},
        {{"收件人必填"}, {"姓名"}},
        {{"收货人手机"}, {"手机"}},
        {{"收件人地址必填", "收件人"}, {"地址", ""}},
        {{"手机", "手机号码"}, {"手机", ""}},
        {{"电话", "联系电话"}, {"电话", "电话"}},
        {{"省市区"}, {"区"}},
        {{"省", "市", "区", "详细地址"}, {"省", "城市", "区", "详细地址"}},
        {{"详细地址", "省"}, {"地址", "省"}},
        {{"街道", "所在街道"}, {"地址", ""}},
        {{"宝贝总数量", "宝贝标题"}, {"数量", ""}},
        {{"商品"}, {"品名"}},
        {{"商品名称", "商品编码", "商品ID", "商品数量", "邮政编码"}, {"品名", "商家编码", "商家编码", "数量", "邮编"}},
        {{"发件人电话", "发件人手机", "手机"}, {"sendphone", "sendphone", ""}},
        {{"发件人地址", "收货地址"}, {"地址", ""}},
        {{"付款时间", "实付款", "代收金额"}, {"", "付款总额", "代收金额"}},
        {{"sku", "SKU属性"}, {"", "规格"}},
        {{"订单编号", "订单ID", "买家会员名", "物流公司", "快递单号", "店铺名称", "买家留言", "卖家备注"},
         {"订单号", "", "昵称", "快递", "快递单号", "shop", "买家留言", "卖家备注"}},
        {{"发货人"}, {"sendname"}},
    };
    for (const Case& c : cases) {
        std::string platform = "OTHERS";
        const auto mapping = qlk::exchange::RecognizeColumns(c.headers, platform);
        EXPECT_EQ(mapping.columns, c.columns) << c.headers.front();
        EXPECT_EQ(platform, "OTHERS");
    }
    std::string platform = "OTHERS";
    const auto mapping = qlk::exchange::RecognizeColumns({"订单号", "收件人", "", "地址"}, platform);
    EXPECT_EQ(mapping.lines, (std::vector<std::string>{"订单号 => 订单号", "收件人 => 收件人"}))
        << "an empty header ends the columns";
    const auto sender = qlk::exchange::RecognizeColumns({"寄件人姓名", "快递", "京东价"}, platform);
    EXPECT_EQ(sender.lines, (std::vector<std::string>{"寄件人姓名 =>发件人姓名", "快递 =>", "京东价 => 单价"}));
    EXPECT_EQ(platform, "JD");
}

// Headers in traditional characters (a page of a Hong Kong or Taiwan system) are recognised as
// their simplified forms are, and keep their own texts.
TEST(ColumnRecognition, TraditionalHeadersAreTheirSimplifiedForms) {
    const struct {
        std::vector<std::string> traditional;
        std::vector<std::string> columns;
    } cases[] = {
        {{"訂單號", "收件人", "電話", "手機", "地址", "付款金額", "備註"},
         {"订单号", "姓名", "电话", "手机", "地址", "付款总额", "卖家备注"}},
        {{"收貨人", "收貨人手機", "聯絡電話", "座機", "郵政編碼"}, {"姓名", "手机", "电话", "固话", "邮编"}},
        {{"省", "市", "區", "縣", "詳細地址"}, {"省", "城市", "区", "区", "详细地址"}},
        {{"寶貝標題", "規格", "數量", "單價", "總金額", "運費"}, {"品名", "规格", "数量", "单价", "付款总额", "运费"}},
        {{"商品編碼", "買家會員名", "物流公司", "快遞單號", "店鋪名稱", "買家留言"},
         {"商家编码", "昵称", "快递", "快递单号", "shop", "买家留言"}},
        {{"發件人", "發貨電話", "發票地址"}, {"sendname", "sendphone", ""}},
    };
    for (const auto& c : cases) {
        std::string platform = "OTHERS";
        const auto mapping = qlk::exchange::RecognizeColumns(c.traditional, platform);
        EXPECT_EQ(mapping.columns, c.columns) << c.traditional.front();
        EXPECT_EQ(mapping.headers, c.traditional);
    }
    std::string platform = "OTHERS";
    EXPECT_EQ(qlk::exchange::RecognizeColumns({"電話"}, platform).lines, (std::vector<std::string>{"電話 => 电话"}));
}

// The totals under a file's orders end its orders, labelled in any column, with sums, counts and
// a line of who made the list after them; a row that names a recipient or goods, a label over
// words, and totals with an order after them do not. A line of another recipient is told by its
// own name, phone (by its digits) or address (without blanks) only.
TEST(SheetRowShapes, TotalsEndTheOrdersAndALineOfAnotherRecipientIsToldByItsOwnCells) {
    using Rows = std::vector<std::vector<std::string>>;
    qlk::exchange::RowImportSettings settings;
    settings.mapping = {"订单号", "姓名", "手机", "地址", "品名", "数量", "付款总额"};
    settings.columnCount = 7;
    const std::vector<std::string> order = {"T1", "张三", "13800138000", "北京市朝阳区建国路1号", "书签", "1", "10"};
    const struct {
        const char* what;
        std::vector<std::string> last;  // the row under the order
        Rows after;
        bool ends;
    } cases[] = {
        {"label and sums", {"合计：5单", "", "", "", "", "15", "150.00"}, {}, true},
        {"label in another column", {"", "", "", "总计", "", "15件", "¥1,500.00"}, {}, true},
        {"a count of orders", {"共 5 单", "", "", "", "", "", ""}, {}, true},
        {"a maker's line after",
         {"合計", "", "", "", "", "15", ""},
         {{"制表：李四", "", "", "", "", "", "2024-05-01"}},
         true},
        {"no label", {"", "", "", "", "", "15", "150.00"}, {}, false},
        {"a recipient", {"合计", "张三", "", "", "", "15", ""}, {}, false},
        {"goods", {"合计", "", "", "", "书签", "15", ""}, {}, false},
        {"words", {"合计", "", "", "", "", "", "见附件"}, {}, false},
        {"an order after", {"小计", "", "", "", "", "3", ""}, {order}, false},
    };
    for (const auto& c : cases) {
        Rows rows = {settings.mapping, order, c.last};
        rows.insert(rows.end(), c.after.begin(), c.after.end());
        const qlk::sheet::Sheet sheet(rows);
        std::vector<std::string> cells;
        EXPECT_EQ(qlk::exchange::ImportCells(sheet, 3, settings, cells) == 0, c.ends) << c.what;
        EXPECT_GT(qlk::exchange::ImportCells(sheet, 2, settings, cells), 0) << c.what;
    }

    const qlk::sheet::Sheet head({settings.mapping, order});
    const struct {
        std::vector<std::string_view> own;
        bool other;
    } lines[] = {
        {{"", "张三", "138-0013-8000", "北京市朝阳区 建国路1号", "水杯", "1", ""}, false},
        {{"", "", "", "", "水杯", "1", ""}, false},
        {{"", "李四", "", "", "水杯", "1", ""}, true},
        {{"", "", "13900139000", "", "水杯", "1", ""}, true},
        {{"", "", "", "上海市浦东新区世纪大道1号", "水杯", "1", ""}, true},
    };
    for (const auto& line : lines)
        EXPECT_EQ(qlk::exchange::OtherRecipient(head, 2, line.own, settings), line.other) << line.own[1] << line.own[2];
}

}  // namespace
