// Reads a file down one of the import roads as the program does and prints the orders it gives
// and the question it would ask before storing anything, without storing anything:
//   textcheck sheet FILE   the mapping window's road: a .csv read by the CSV rule, any other name
//                          as the spreadsheet it is (a .txt as delimited text)
//   textcheck fixed FILE   the fixed-format road of 普通订单
//   textcheck normal FILE  the road 普通订单 sends the file down (a tab-separated text the
//                          spreadsheet road's, a file of the program's layout the fixed road's)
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
#include "exchange/domain/ImportRoad.h"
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

// Asks as the program does, answering 是 and keeping the first question: the reading as it
// stands is the one counted.
qlk::exchange::AskReading FirstQuestionInto(Reading& reading) {
    return [&reading](const qlk::exchange::ReadingQuestion& question) -> std::optional<bool> {
        if (!reading.other) {
            reading.other = question.other;
            reading.question = question.text;
        }
        return true;
    };
}

Reading ReadSheetRoad(const std::string& path) {
    const bool csv = std::string_view(path).ends_with("csv") || std::string_view(path).ends_with("CSV");
    std::optional<qlk::exchange::CsvSource> csvSource;
    std::optional<qlk::sheet::Sheet> sheet, joined;
    std::string platform = "OTHERS";
    if (csv) {
        csvSource = qlk::exchange::ReadCsvSource(path);
        platform = csvSource->platform;
    } else {
        sheet = qlk::sheet::OpenSheet(path);
        if (sheet->LoneBreaks().Any()) joined = qlk::sheet::OpenTextSheetKeeping(path, {}, sheet->LoneBreaks().breaks);
    }
    const qlk::sheet::Sheet& source = csv ? csvSource->rows : *sheet;
    const int headerRow = csv ? 1 : qlk::exchange::FindHeaderRow(source);
    const qlk::exchange::ColumnMapping proposal = qlk::exchange::RecognizeColumns(source, headerRow, platform);
    const int columns = static_cast<int>(proposal.headers.size());
    Reading reading;
    reading.orders = qlk::exchange::RowsToImport(source, headerRow + 1, columns);
    bool takeJoined = false;
    qlk::exchange::SettleSheetDoubts(source, joined ? &*joined : nullptr, headerRow, proposal.headers, columns,
                                     FirstQuestionInto(reading), takeJoined);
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
    reading.orders = file.Doubts().orders;
    qlk::exchange::SettleFixedFormatDoubts(file, FirstQuestionInto(reading));
    return reading;
}

}  // namespace

int main(int argc, char** argv) {
    std::string road = argc == 3 ? argv[1] : "";
    if (road != "sheet" && road != "fixed" && road != "normal") {
        std::cerr << "usage: textcheck sheet|fixed|normal FILE\n";
        return 2;
    }
    try {
        if (road == "normal")
            road = qlk::exchange::ChooseImportRoad(qlk::exchange::ImportKind::Normal, argv[2]) ==
                           qlk::exchange::ImportRoad::FixedFormat
                       ? "fixed"
                       : "sheet";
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
