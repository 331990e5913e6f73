// Reads a file down one of the import roads as the program does and prints the orders it gives
// and the question it would ask before storing anything, without storing anything:
//   textcheck sheet FILE   the mapping window's road: a .csv read by the CSV rule, any other name
//                          as the spreadsheet it is (a .txt as delimited text)
//   textcheck fixed FILE   the fixed-format road of 普通订单
// The first line reads "orders N asked 0" or "orders N asked 1 other M", M the orders of the
// reading the question offers besides; the question follows.
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/domain/CellsOverLines.h"
#include "exchange/domain/ColumnRecognition.h"
#include "exchange/domain/CsvSource.h"
#include "exchange/domain/FixedFormat.h"
#include "exchange/domain/FixedImport.h"
#include "exchange/domain/RowImporter.h"
#include "platform/sheet/DecodedFile.h"
#include "platform/sheet/FilePieces.h"
#include "platform/sheet/SheetReader.h"

namespace {

struct Reading {
    long long orders = 0;
    std::optional<long long> other;  // asked: the other reading's orders
    std::string question;
};

Reading ReadSheetRoad(const std::string& path) {
    const bool csv = std::string_view(path).ends_with("csv") || std::string_view(path).ends_with("CSV");
    std::optional<qlk::exchange::CsvSource> csvSource;
    std::optional<qlk::sheet::Sheet> sheet;
    std::string platform = "OTHERS";
    if (csv) {
        csvSource = qlk::exchange::ReadCsvSource(path);
        platform = csvSource->platform;
    } else {
        sheet = qlk::sheet::OpenSheet(path);
    }
    const qlk::sheet::Sheet& source = csv ? csvSource->rows : *sheet;
    const int headerRow = csv ? 1 : qlk::exchange::FindHeaderRow(source);
    const qlk::exchange::ColumnMapping proposal = qlk::exchange::RecognizeColumns(source, headerRow, platform);
    const int columns = static_cast<int>(proposal.headers.size());
    Reading reading;
    reading.orders = qlk::exchange::RowsToImport(source, headerRow + 1, columns);
    if (const auto& first = source.FirstCellOverLines()) {
        reading.other = std::max<long long>(0, reading.orders + first->moreRowsByLines);
        reading.question = qlk::exchange::CellsOverLinesQuestion(source, headerRow, proposal.headers,
                                                                 static_cast<int>(reading.orders));
    }
    return reading;
}

Reading ReadFixedRoad(const std::string& path) {
    qlk::sheet::SheetLimits limits;
    limits.fileBytes = qlk::exchange::kFixedFormatFileLimit;
    qlk::sheet::FilePieces bytes(path, limits);
    Reading reading;
    if (bytes.Size() < 6) return reading;
    qlk::sheet::DecodedFile text(bytes, limits);
    qlk::exchange::FixedFormatReader file(text, path);
    const qlk::exchange::FixedFormatDoubts& doubts = file.Doubts();
    reading.orders = doubts.orders;
    // Asked in this order; the first question's 否 stores nothing.
    if (doubts.cellOverLines) {
        reading.other = std::max<long long>(0, doubts.orders + doubts.cellOverLines->moreRowsByLines);
        reading.question = qlk::exchange::CellsOverLinesQuestion(*doubts.cellOverLines, doubts.cellsOverLines,
                                                                 doubts.cellHeaders, doubts.orders);
    } else if (doubts.loneBreaks > 0) {
        reading.other = doubts.ordersJoined;
        reading.question = qlk::exchange::LoneBreaksQuestion(doubts);
    }
    return reading;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string road = argc == 3 ? argv[1] : "";
    if (road != "sheet" && road != "fixed") {
        std::cerr << "usage: textcheck sheet|fixed FILE\n";
        return 2;
    }
    try {
        const Reading reading = road == "sheet" ? ReadSheetRoad(argv[2]) : ReadFixedRoad(argv[2]);
        std::cout << "orders " << reading.orders << " asked " << (reading.other ? 1 : 0);
        if (reading.other) std::cout << " other " << *reading.other << '\n' << reading.question;
        std::cout << '\n';
    } catch (const std::exception& e) {
        std::cerr << "textcheck: " << argv[2] << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
