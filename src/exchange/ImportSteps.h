#pragma once
// Steps the import roads share on the UI thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "contents/domain/Contents.h"
#include "exchange/domain/ImportRow.h"
#include "exchange/domain/StoredOrderNumbers.h"
#include "platform/text/TextFile.h"

class TADOConnection;
class TForm1;

namespace qlk::exchange {

// Which goods columns of an import row its contents text is built from: a fixed-format row's
// text is built before its specification and quantity are written.
enum class ContentsFrom { NameOnly, RowAsItStands };

// What getnames builds, for import rows off the order list: the package-contents text, the
// goods' short name put into 品名 when the catalogue has it.
std::function<void(ImportRow& row)> ContentsComposer(const qlk::contents::ContentsOptions& options,
                                                     const qlk::contents::GoodsCatalogue& catalogue, ContentsFrom from);

// What becomes of the rows a run stored before it stopped: they stay, or, when its end could not
// be recorded, they are taken out before this program's next import or at the next start.
enum class StoredRows { Stay, TakenOut };

// A run that stopped on a row: what the user is told, naming the file line of the first row not
// stored and how many orders were stored before it.
std::string ImportStoppedText(int line, int ordersStored, StoredRows stored = StoredRows::Stay);
// A run that stopped since the order file's disk had no room: the disk is named, the line is only
// where to go on from.
std::string ImportDiskFullText(int line, int ordersStored, StoredRows stored = StoredRows::Stay);
// A run of a file with order numbers that stopped at `line` with orders of the file not stored, or
// `inPart` of them stored in part, wherever they stand: no line is where to go on from, importing
// the file again with 是 skips what is stored and stores the rest.
std::string ImportStoppedImportAgainText(int line, int ordersStored, int inPart);
// The same run stopped since the order file's disk had no room.
std::string ImportDiskFullImportAgainText(int ordersStored, int inPart);
// The progress line of an import: the orders imported so far, and at the end in all.
std::string ImportedCountText(int count);
// The workbook ended before its sheet did: the rows up to `lastRow` were all there was to import.
std::string CutShortSheetText(int lastRow);
// The user cancelled the run: how many orders it stored before it stopped, and how many of the
// file's orders stay in part, which importing the file again with 是 completes.
std::string ImportCancelledText(int ordersStored, StoredRows stored = StoredRows::Stay, int inPart = 0);
// Follows an import's closing text when values of `count` cells were left out since their columns
// could not take them: the first by its file line and the column's title.
std::string RefusedValuesText(int line, const std::string& column, int count);
// The import could not begin on the order file: nothing of the file was stored.
std::string ImportNotStartedText();
// A run that stopped at a line with a field longer than `bound` bytes: what the user is told,
// naming the line and how many rows were stored before it.
std::string LongFieldText(int line, std::uint64_t bound, int rowsStored, StoredRows stored = StoredRows::Stay);
// The start found cut-off imports to take out, but the order file's disk had no room for it.
std::string CutOffImportsKeptOnFullDiskText();
// Follows an import's closing text when bytes of the file were left out (a NUL) or replaced (no
// character of its encoding): each of the `named` lines holding one, of `lines` lines in all, and
// the `orders` they stand in, by their number or recipient (none where not known).
std::string BadBytesText(const std::vector<std::size_t>& named, std::size_t lines,
                         const std::vector<std::string>& orders = {});
// Follows it when a file read as GBK (or as `read`, its name as the seller knows it) holds words in
// UTF-8 (pasted from elsewhere), which were read as UTF-8: the `named` lines holding some, of
// `lines` lines in all.
std::string Utf8WordsText(const std::vector<std::size_t>& named, std::size_t lines, const std::string& read = "GBK");
// The same for words in GBK in a file read as UTF-8, read as GBK.
std::string GbkWordsText(const std::vector<std::size_t>& named, std::size_t lines);
// Follows it when the file's text chose an encoding other than GBK and UTF-8, or was read as GBK
// though it reads likelier in another (too little of it to tell): that encoding named. Empty
// otherwise.
std::string EncodingReadText(const qlk::text::TextEncoding& encoding);
// Asked at 确定 when no column is mapped to the recipient: every order would be stored without
// a name.
std::string NoRecipientColumnQuestion();
// What an import's closing text says of how its file was read: the texts above, as they apply.
std::string DecodingNote(const qlk::text::DecodingFindings& decoding, const std::vector<std::string>& badOrders = {});

// Asks the seller in message boxes what the order file's holding of the file's orders leaves to
// them (AskStoredAlready). Nothing when the user cancels the import, or when the order file cannot
// be read, which the user is told.
std::optional<StoredAlreadyAnswers> AskStoredAlreadyInBoxes(TADOConnection& orders, const StoredAlready& stored);

// When the order file holds some of the order exchange file's order numbers already, asks whether
// to skip those orders: 是 gives them, 否 none, the file's then written over the stored ones.
// Nothing when the user cancels the import, or when the order file cannot be read, which the user
// is told.
std::optional<std::unordered_set<std::string>> AskToSkipStoredOrders(TADOConnection& orders,
                                                                     const std::vector<std::string>& fileNumbers);
// The question alone, of the order numbers `stored` the order file holds already.
std::optional<std::unordered_set<std::string>> AskToSkipStoredOrders(const std::vector<std::string>& stored);

// The start's step once the databases are open: an import a kill or a crash cut off on this
// machine has its orders taken out, and the user is told which file to import again.
void UndoCutOffImportsAtStart(TForm1& main);

// Before an import of the file at `path`, known by `identity` (FileIdentity; by its name when none
// is given), once the user has chosen it: another run importing the same file is named and nothing
// begins; one that cannot be told running or ended is named with a question (否, the default,
// begins nothing; 是 takes its rows out first); one proven ended is taken out first. False when the
// import must not begin.
bool MayImportFile(TForm1& main, const std::string& path, const std::string& identity);

// Before an import: a run of this program whose end it could not record is taken out, as it said,
// and the user told so, before the file's lines are looked for among the stored ones. False, the
// user told, when the order file cannot be written: the import must not begin.
bool UndoImportsLeftByThisProgram(TForm1& main);

}  // namespace qlk::exchange
