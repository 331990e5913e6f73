/*
 * Test data flows one way: the strings set in an XlsxWorkbook are joined into named parts in
 * memory, and WriteZip packs that list into one archive on disk. Nothing is escaped or checked on
 * the way, so malformed XML or an index that points nowhere reaches the reader exactly as the test
 * wrote it. A test that needs a part this struct doesn't produce can change the list from Parts,
 * or build its own, and pass it to WriteZip.
 */
#pragma once
// Hand-made .xlsx workbooks for tests: the package's parts written by the test, zipped here, so a
// test shows exactly the XML a reader meets.
#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qlktest {

using ZipParts = std::vector<std::pair<std::string, std::string>>;

// Replaces a file that already exists. A name given twice in `parts` throws, because the add
// doesn't ask libzip to overwrite.
inline void WriteZip(const std::filesystem::path& file, const ZipParts& parts) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot create " + file.string());
    for (const auto& [name, content] : parts) {
        // The last argument 0 leaves the buffer with the caller: libzip reads it only in
        // zip_close, so `parts` must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // A successful add hands the source to the archive; after a failed one it is still
            // ours to free.
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + name);
        }
    }
    // The archive is written only here, so a full disk or an unwritable folder may show up first
    // at this call.
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + file.string());
}

// A workbook of sheets given by their <sheetData> content, with shared strings and styles.
struct XlsxWorkbook {
    std::vector<std::string> sheets;                   // each sheet's rows: "<row r=\"1\">...</row>..."
    std::vector<std::string> merges;                   // each sheet's <mergeCell> elements, when given
    // A cell of type "s" names its string by position here, counted from 0.
    std::vector<std::string> sharedStrings;            // each an <si> element's content
    // A cell's s attribute picks one of these by position from 0, so replacing the default shifts
    // what existing cells refer to.
    std::string cellFormats = "<xf numFmtId=\"0\"/>";  // the <cellXfs> elements
    std::string numberFormats;                         // the <numFmts> elements
    // Counted from 0: 1 opens the workbook on Sheet2.
    int activeTab = 0;

    ZipParts Parts() const {
        ZipParts parts;
        std::string sheetList, relations, overrides;
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            // One number ties a sheet together: sheets[0] becomes Sheet1 with rId1, whose target
            // is worksheets/sheet1.xml, relative to xl/.
            const std::string n = std::to_string(i + 1);
            sheetList += "<sheet name=\"Sheet" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
            relations += "<Relationship Id=\"rId" + n +
                         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                         "Target=\"worksheets/sheet" +
                         n + ".xml\"/>";
            // `merges` may be shorter than `sheets`; to merge cells on the second sheet only, its
            // first entry must be an empty string.
            parts.emplace_back("xl/worksheets/sheet" + n + ".xml",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                               "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                                   sheets[i] + "</sheetData>" +
                                   (i < merges.size() ? "<mergeCells>" + merges[i] + "</mergeCells>" : "") +
                                   "</worksheet>");
        }
        parts.emplace_back("[Content_Types].xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
        parts.emplace_back("xl/workbook.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
                           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                           "<bookViews><workbookView activeTab=\"" +
                               std::to_string(activeTab) + "\"/></bookViews><sheets>" + sheetList +
                               "</sheets></workbook>");
        parts.emplace_back("xl/_rels/workbook.xml.rels",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                               relations + "</Relationships>");
        std::string strings;
        for (const auto& item : sharedStrings) strings += "<si>" + item + "</si>";
        parts.emplace_back("xl/sharedStrings.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                               strings + "</sst>");
        parts.emplace_back("xl/styles.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
                           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts>" +
                               numberFormats + "</numFmts><cellXfs>" + cellFormats + "</cellXfs></styleSheet>");
        return parts;
    }
    // The temporary list lives until WriteZip returns, which keeps its buffers valid through
    // zip_close.
    void Write(const std::filesystem::path& file) const { WriteZip(file, Parts()); }
};

}  // namespace qlktest
