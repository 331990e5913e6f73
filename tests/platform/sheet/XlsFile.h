#pragma once
// Hand-made old binary .xls workbooks for tests: BIFF8 records in the "Workbook" stream of a
// compound file, so a test shows exactly the records a reader meets, crafted ones too.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace qlktest {

inline void PutLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Little-endian fields: each a value and its width in bytes.
inline std::string Fields(std::initializer_list<std::pair<std::uint64_t, int>> fields) {
    std::string out;
    for (const auto& [value, bytes] : fields) PutLe(out, value, bytes);
    return out;
}

// One record: its type, its length as written (the data's own unless given) and its data.
inline std::string BiffRecord(std::uint16_t type, const std::string& data, int length = -1) {
    std::string record;
    PutLe(record, type, 2);
    PutLe(record, length < 0 ? data.size() : static_cast<std::size_t>(length), 2);
    return record + data;
}

// A string as BIFF8 cells and the string table hold it: character count, flags (0: one byte a
// character), characters; `count` may claim more characters than follow.
inline std::string BiffString(const std::string& latin1, int count = -1) {
    std::string out;
    PutLe(out, count < 0 ? latin1.size() : static_cast<std::size_t>(count), 2);
    out += '\0';
    return out + latin1;
}

// The same with two bytes a character (flags 1).
inline std::string BiffWideString(const std::u16string& text) {
    std::string out;
    PutLe(out, text.size(), 2);
    out += '\1';
    for (const char16_t c : text) PutLe(out, c, 2);
    return out;
}

struct XlsWorkbook {
    // The worksheet's records between its DIMENSION and its EOF, and its DIMENSION's bounds.
    std::string cells;
    std::uint32_t rows = 1;
    std::uint16_t columns = 1;
    // The shared string table's strings (BiffString's) and its declared count.
    std::vector<std::string> strings;
    // Records of the workbook's globals after its 16 cell formats (more formats, say), and in
    // place of the string table made of `strings` when not empty (with CONTINUE records).
    std::string globals;
    std::string stringTable;
    // The stream's name, and the sheet's position as its BOUNDSHEET says (its own when negative).
    std::u16string streamName = u"Workbook";
    std::int64_t sheetPosition = -1;
    // Whether the sheet's records end with its EOF record (else the stream ends there).
    bool sheetEnd = true;

    static std::string Bof(std::uint16_t kind) {
        return BiffRecord(0x0809, Fields({{0x0600, 2}, {kind, 2}, {0x0DBB, 2}, {0x07CC, 2}, {0, 4}, {0x06, 4}}));
    }
    static std::string Number(std::uint16_t row, std::uint16_t column, double value, std::uint16_t format = 15) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return BiffRecord(0x0203, Fields({{row, 2}, {column, 2}, {format, 2}, {bits, 8}}));
    }
    // Numbers in their compressed forms, one cell or a run of cells from `column`.
    static std::string Rk(std::uint16_t row, std::uint16_t column, std::uint32_t rk) {
        return BiffRecord(0x027E, Fields({{row, 2}, {column, 2}, {15, 2}, {rk, 4}}));
    }
    static std::string MulRk(std::uint16_t row, std::uint16_t column, const std::vector<std::uint32_t>& rks) {
        std::string data = Fields({{row, 2}, {column, 2}});
        for (const std::uint32_t rk : rks) data += Fields({{15, 2}, {rk, 4}});
        return BiffRecord(0x00BD, data + Fields({{column + rks.size() - 1, 2}}));
    }
    // A formula with no tokens whose last result is the 8 bytes given, in a record of `id`.
    static std::string Formula(std::uint16_t row, std::uint16_t column, std::uint64_t result,
                               std::uint16_t id = 0x0006) {
        return BiffRecord(id, Fields({{row, 2}, {column, 2}, {15, 2}, {result, 8}, {0, 2}, {0, 4}, {0, 2}}));
    }
    static std::string BoolErr(std::uint16_t row, std::uint16_t column, std::uint8_t value, bool error) {
        return BiffRecord(0x0205, Fields({{row, 2}, {column, 2}, {15, 2}, {value, 1}, {error, 1}}));
    }
    static std::string SharedText(std::uint16_t row, std::uint16_t column, std::uint32_t index) {
        return BiffRecord(0x00FD, Fields({{row, 2}, {column, 2}, {15, 2}, {index, 4}}));
    }
    static std::string Label(std::uint16_t row, std::uint16_t column, const std::string& string) {
        return BiffRecord(0x0204, Fields({{row, 2}, {column, 2}, {15, 2}}) + string);
    }

    // The workbook stream: globals (code page, formats, the sheet, the string table), the sheet.
    std::string Stream() const {
        std::string globals = Bof(0x0005) + BiffRecord(0x0042, Fields({{1200, 2}}));
        // Cell formats 0 to 15, the ones every workbook has.
        for (int i = 0; i < 16; ++i)
            globals +=
                BiffRecord(0x00E0, Fields({{0, 2}, {0, 2}, {i < 15 ? 0xFFF5u : 0x0001u, 2}}) + std::string(14, '\0'));
        globals += this->globals;
        const std::size_t sheetPosition = globals.size();
        std::string sheet;
        PutLe(sheet, 0, 4);  // the sheet's position, set below
        sheet += std::string("\0\0", 2) + std::string("\x06\0S1", 4);
        globals += BiffRecord(0x0085, sheet);
        if (!stringTable.empty()) {
            globals += stringTable;
        } else if (!strings.empty()) {
            std::string table = Fields({{strings.size(), 4}, {strings.size(), 4}});
            for (const std::string& s : strings) table += s;
            globals += BiffRecord(0x00FC, table);
        }
        globals += BiffRecord(0x000A, "");
        const std::string dimension = Fields({{0, 4}, {rows, 4}, {0, 2}, {columns, 2}, {0, 2}});
        std::string stream =
            globals + Bof(0x0010) + BiffRecord(0x0200, dimension) + cells + (sheetEnd ? BiffRecord(0x000A, "") : "");
        const auto at = static_cast<std::uint32_t>(this->sheetPosition < 0 ? globals.size() : this->sheetPosition);
        for (int i = 0; i < 4; ++i) stream[sheetPosition + 4 + i] = static_cast<char>((at >> (8 * i)) & 0xFF);
        return stream;
    }

    // The compound file: header, the stream's sectors (a stream under 4096 bytes is padded, for
    // it to stay out of the small-stream area), its FAT sectors (up to 109, a stream of about
    // 7 MB), one directory sector.
    std::string Bytes() const {
        std::string stream = Stream();
        if (stream.size() < 4096) stream.resize(4096, '\0');
        const std::uint32_t sectors = static_cast<std::uint32_t>((stream.size() + 511) / 512);
        stream.resize(sectors * 512, '\0');
        std::uint32_t fatSectors = 1;
        while (fatSectors * 128 < sectors + fatSectors + 1) ++fatSectors;
        const std::uint32_t firstFatSector = sectors, directorySector = sectors + fatSectors;
        std::string header = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(16, '\0') +
                             Fields({{0x003E, 2}, {0x0003, 2}, {0xFFFE, 2}, {9, 2}, {6, 2}}) + std::string(6, '\0') +
                             Fields({{0, 4},
                                     {fatSectors, 4},
                                     {directorySector, 4},
                                     {0, 4},
                                     {0x1000, 4},
                                     {0xFFFFFFFE, 4},
                                     {0, 4},
                                     {0xFFFFFFFE, 4},
                                     {0, 4}});
        for (std::uint32_t i = 0; i < 109; ++i) PutLe(header, i < fatSectors ? firstFatSector + i : 0xFFFFFFFF, 4);
        std::string fat;
        for (std::uint32_t i = 0; i < fatSectors * 128; ++i) {
            const std::uint32_t next = i + 1 < sectors        ? i + 1
                                       : i + 1 == sectors     ? 0xFFFFFFFE
                                       : i < directorySector  ? 0xFFFFFFFD
                                       : i == directorySector ? 0xFFFFFFFE
                                                              : 0xFFFFFFFF;
            PutLe(fat, next, 4);
        }
        auto entry = [](const std::u16string& name, int type, std::uint32_t child, std::uint32_t start,
                        std::uint32_t size) {
            std::string e;
            for (const char16_t c : name) PutLe(e, c, 2);
            e.resize(64, '\0');
            PutLe(e, name.empty() ? 0 : (name.size() + 1) * 2, 2);
            e += static_cast<char>(type);
            e += static_cast<char>(1);
            PutLe(e, 0xFFFFFFFF, 4);
            PutLe(e, 0xFFFFFFFF, 4);
            PutLe(e, child, 4);
            e += std::string(36, '\0');
            PutLe(e, start, 4);
            PutLe(e, size, 4);
            PutLe(e, 0, 4);
            return e;
        };
        const std::string directory = entry(u"Root Entry", 5, 1, 0xFFFFFFFE, 0) +
                                      entry(streamName, 2, 0xFFFFFFFF, 0, static_cast<std::uint32_t>(stream.size())) +
                                      entry(u"", 0, 0xFFFFFFFF, 0, 0) + entry(u"", 0, 0xFFFFFFFF, 0, 0);
        return header + stream + fat + directory;
    }
};

}  // namespace qlktest
