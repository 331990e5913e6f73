#include "Install.h"

#include <fstream>
#include <map>
#include <sstream>

#include "Schema.h"
#include "Sqlite.h"
#include "contents/domain/MergedOrder.h"
#include "platform/sheet/SheetWriter.h"

namespace fs = std::filesystem;

namespace qlkup {
namespace {

const char* const kOrderFile = "order.dba";
const char* const kBackupFile = "backup.dba";
const char* const kSurnameFile = "nav.dc";

std::string CreateTableSql(const TableDef& table) {
    std::string sql = "CREATE TABLE " + QuoteName(table.name) + " (";
    for (size_t i = 0; i < table.columns.size(); ++i) {
        if (i) sql += ", ";
        sql += QuoteName(table.columns[i].name) + " " + ColumnTypeSql(table.columns[i].form);
    }
    return sql + ")";
}

std::string CreateIndexSql(const TableDef& table, const IndexDef& index) {
    std::string sql = std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " +
                      QuoteName(index.name) + " ON " + QuoteName(table.name) + " (";
    for (size_t i = 0; i < index.columns.size(); ++i) sql += (i ? ", " : "") + QuoteName(index.columns[i]);
    return sql + ")" + (index.where.empty() ? "" : " WHERE " + index.where);
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t')) cells.push_back(cell);
    if (!line.empty() && line.back() == '\t') cells.emplace_back();
    return cells;
}

// Tables whose reference rows an upgrade completes: a row whose key is not there yet is added,
// rows already there (and the user's edits of them) stay as they are.
const std::map<std::string, std::string> kCompletedByKey = {{"report", "id"}};

// Reference rows of a table come from data/<table>.tsv: a header line of column names,
// then one tab-separated row per line, inserted in file order. With `onlyMissing` a row is
// inserted only when no row has its key value.
void SeedFromData(Database& db, const TableDef& table, const fs::path& dataDir, bool onlyMissing = false) {
    fs::path file = dataDir / (table.name + ".tsv");
    if (!fs::exists(file)) return;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!std::getline(in, line)) return;
    std::vector<std::string> header = SplitTabs(line);
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> cells = SplitTabs(line);
        if (cells.size() != header.size())
            throw InstallError(file.string() + ": a row does not have " + std::to_string(header.size()) +
                               " cells: " + line);
        rows.push_back(std::move(cells));
    }
    std::string sql = "INSERT INTO " + QuoteName(table.name) + " (";
    std::string values;
    for (size_t i = 0; i < header.size(); ++i) {
        sql += (i ? ", " : "") + QuoteName(header[i]);
        values += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    if (!onlyMissing) {
        db.ExecEach(sql + ") VALUES (" + values + ")", rows);
        return;
    }
    const std::string& key = kCompletedByKey.at(table.name);
    size_t keyColumn = 0;
    while (keyColumn < header.size() && header[keyColumn] != key) ++keyColumn;
    if (keyColumn == header.size()) throw InstallError(file.string() + ": no column " + key);
    db.ExecEach(sql + ") SELECT " + values + " WHERE NOT EXISTS (SELECT 1 FROM " + QuoteName(table.name) + " WHERE " +
                    QuoteName(key) + " = ?" + std::to_string(keyColumn + 1) + ")",
                rows);
}

void SeedFixedRows(Database& db, const TableDef& table) {
    if (table.name == "tuser")
        db.ExecEach(
            "INSERT INTO tuser (\"用户名\", \"密码\", \"type\", \"lb\", \"sort\", \"ver\") VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            {{"admin", "0", "", "线下", "0", "0"}});
}

// A column of an older layout that should start new rows at 0. SQLite changes no default in
// place: the table's layout text gets the default (the stored rows stay as they are), and the
// rows written before it, which hold NULL, get 0 once.
void GiveZeroDefault(Database& db, const TableDef& table, const std::string& column) {
    std::string layout = db.Scalar("select sql from sqlite_master where type='table' and name=?1", {table.name});
    // The column as the installer declares it, followed by the next column or the layout's end.
    const std::string declared = QuoteName(column) + " " + ColumnTypeSql(ColumnForm::Integer);
    const size_t at = layout.find(declared);
    size_t end = at == std::string::npos ? at : at + declared.size();
    if (end != std::string::npos && (end >= layout.size() || (layout[end] != ',' && layout[end] != ')')))
        end = std::string::npos;
    if (end != std::string::npos) {
        layout.insert(end, " DEFAULT 0");
        const long long version = std::stoll(db.Scalar("PRAGMA schema_version"));
        db.Exec("PRAGMA writable_schema=ON");
        db.ExecEach("update sqlite_master set sql=?1 where type='table' and name=?2", {{layout, table.name}});
        db.Exec("PRAGMA schema_version=" + std::to_string(version + 1));
        db.Exec("PRAGMA writable_schema=OFF");
    }
    db.Exec("update " + QuoteName(table.name) + " set " + QuoteName(column) + "=0 where " + QuoteName(column) +
            " is null");
}

bool HasDefault(Database& db, const TableDef& table, const std::string& column) {
    return !db.Scalar("select dflt_value from pragma_table_info(?1) where name=?2", {table.name, column}).empty();
}

// Older versions kept a merged order's waybill on a line row where its head held none. The label
// lives on the head, where every road reads it: the head takes the waybill of its first line that
// holds a number. The lines keep theirs, as the rows that held a replaced number do.
void LiftLineWaybillsToHeads(Database& db) {
    std::string columns;
    for (const char* column : qlk::contents::kLabelWaybillColumns)
        columns += (columns.empty() ? "" : ",") + QuoteName(column);
    const std::string firstNumberedLine =
        "select " + columns +
        " from shou l where l.tid=shou.tid and l.gid>=2 and "
        "trim(coalesce(l.快递单号,'')) not in ('','0') order by l.orderno,l.id limit 1";
    db.Exec("update shou set (" + columns + ")=(" + firstNumberedLine +
            ") where gid<2 and coalesce(tid,'')<>'' and trim(coalesce(快递单号,'')) in ('','0') and "
            "id=(select h.id from shou h where h.tid=shou.tid and h.gid<2 order by h.orderno,h.id limit 1) and "
            "exists (" +
            firstNumberedLine + ")");
}

// Brings one database file to the full layout of `file`. Rows already there stay untouched, but
// for the waybills older versions left on lines (LiftLineWaybillsToHeads).
void UpgradeFile(const fs::path& path, DbFile file, const fs::path& dataDir) {
    Database db(path);
    // The program gives the working file's free pages back at every start, which needs them kept
    // at the file's end. This takes effect on a new file only; an older one is converted by the
    // program at its next start.
    if (file == DbFile::Order) db.Exec("PRAGMA auto_vacuum=INCREMENTAL");
    db.InTransaction([&] {
        for (const TableDef* table : TablesOf(file)) {
            if (!db.HasTable(table->name)) {
                db.Exec(CreateTableSql(*table));
                SeedFixedRows(db, *table);
                SeedFromData(db, *table, dataDir);
            } else {
                std::vector<std::string> present = db.Columns(table->name);
                for (const ColumnDef& column : table->columns) {
                    bool found = false;
                    for (const auto& name : present) found = found || name == column.name;
                    if (found && column.form == ColumnForm::ZeroFirst && !HasDefault(db, *table, column.name))
                        GiveZeroDefault(db, *table, column.name);
                    if (found) continue;
                    // SQLite cannot add a primary key to a table; such a table keeps its rowid.
                    ColumnForm form = column.form == ColumnForm::Id || column.form == ColumnForm::Key
                                          ? ColumnForm::Integer
                                          : column.form;
                    db.Exec("ALTER TABLE " + QuoteName(table->name) + " ADD COLUMN " + QuoteName(column.name) + " " +
                            ColumnTypeSql(form));
                }
                if (kCompletedByKey.count(table->name)) SeedFromData(db, *table, dataDir, true);
            }
            for (const IndexDef& index : table->indexes)
                if (index.file == file || index.file == DbFile::Both) db.Exec(CreateIndexSql(*table, index));
        }
        LiftLineWaybillsToHeads(db);
    });
}

void CopySurnames(const fs::path& programDir, const fs::path& dataDir) {
    fs::path source = dataDir / kSurnameFile;
    if (!fs::exists(source)) throw InstallError("reference file missing: " + source.string());
    fs::copy_file(source, programDir / kSurnameFile, fs::copy_options::overwrite_existing);
}

// The delivery notes of the template catalogue and the stock-up list print from template files
// that nothing downloads: they are placed into rept/ here. A file already there may hold the
// user's own layout and stays.
void InstallTemplateFiles(const fs::path& programDir, const fs::path& dataDir) {
    std::vector<std::string> ids = {"A4b"};
    std::ifstream in(dataDir / "report.tsv", std::ios::binary);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = SplitTabs(line);
    size_t idColumn = header.size(), groupColumn = header.size();
    for (size_t i = 0; i < header.size(); ++i) {
        if (header[i] == "id") idColumn = i;
        if (header[i] == "group") groupColumn = i;
    }
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = SplitTabs(line);
        if (idColumn < cells.size() && groupColumn < cells.size() && cells[groupColumn] == "发货单")
            ids.push_back(cells[idColumn]);
    }
    fs::create_directories(programDir / "rept");
    for (const std::string& id : ids) {
        const fs::path source = dataDir / "templates" / (id + ".rmf");
        if (!fs::exists(source)) throw InstallError("template file missing: " + source.string());
        const fs::path target = programDir / "rept" / (id + ".rmf");
        if (!fs::exists(target)) fs::copy_file(source, target);
    }
}

// The workbook layouts of the exports lie beside the program, and the import dialog's reference
// workbook is made from our own column headers and two sample orders. Both are ours, not the
// user's, and are replaced on every install and upgrade.
void InstallSheetFiles(const fs::path& programDir, const fs::path& dataDir) {
    const fs::path layouts = dataDir / "sheets";
    if (!fs::is_directory(layouts)) throw InstallError("workbook layouts missing: " + layouts.string());
    for (const auto& entry : fs::directory_iterator(layouts))
        if (entry.path().extension() == ".json")
            fs::copy_file(entry.path(), programDir / entry.path().filename(), fs::copy_options::overwrite_existing);
    qlk::sheet::WorkbookLayout layout;
    layout.headerRows = {
        {"订单号", "收件人", "联系电话", "收货地址", "商品名称", "数量", "代收金额", "快递公司", "快递单号", "备注"}};
    layout.columnWidths = {20, 10, 26, 40, 20, 8, 10, 12, 20, 20};
    layout.textColumns = {1, 3, 9};
    const std::vector<std::vector<std::string>> samples = {
        {"202312100001", "张三", "13800000001", "浙江省杭州市西湖区文三路100号", "T恤", "2", "0", "中通快递", "",
         "请尽快发货"},
        {"202312100002", "李四", "13900000002 0571-88886666", "广东省深圳市南山区科技园路1号", "帽子", "1", "25", "",
         "", ""},
    };
    const fs::path sample = programDir / "订单导入模板.xls";
    if (const auto failure = qlk::sheet::WriteWorkbook(sample.string(), layout, samples))
        throw InstallError("reference workbook not written: " + sample.string() + ": " + *failure);
}

void CheckDataDir(const fs::path& dataDir) {
    if (!fs::is_directory(dataDir)) throw InstallError("reference data folder not found: " + dataDir.string());
}

}  // namespace

void Install(const fs::path& programDir, const fs::path& dataDir) {
    CheckDataDir(dataDir);
    fs::create_directories(programDir);
    const std::pair<const char*, DbFile> files[] = {{kOrderFile, DbFile::Order}, {kBackupFile, DbFile::Backup}};
    for (const auto& [name, kind] : files)
        if (fs::exists(programDir / name))
            throw InstallError((programDir / name).string() + " already exists; use upgrade to bring it up to date");

    // Build both files under temporary names first so that a failure leaves no half-made database.
    std::vector<fs::path> made;
    try {
        for (const auto& [name, kind] : files) {
            fs::path temp = programDir / (std::string(name) + ".new");
            fs::remove(temp);
            made.push_back(temp);
            UpgradeFile(temp, kind, dataDir);
        }
        CopySurnames(programDir, dataDir);
        InstallTemplateFiles(programDir, dataDir);
        InstallSheetFiles(programDir, dataDir);
    } catch (...) {
        for (const auto& temp : made) fs::remove(temp);
        throw;
    }
    for (const auto& [name, kind] : files) fs::rename(programDir / (std::string(name) + ".new"), programDir / name);
}

void Upgrade(const fs::path& programDir, const fs::path& dataDir) {
    UpgradeDatabases(programDir, dataDir);
    CopySurnames(programDir, dataDir);
    InstallTemplateFiles(programDir, dataDir);
    InstallSheetFiles(programDir, dataDir);
}

void UpgradeDatabases(const fs::path& databaseDir, const fs::path& dataDir) {
    CheckDataDir(dataDir);
    if (!fs::is_directory(databaseDir)) throw InstallError("database folder not found: " + databaseDir.string());
    UpgradeFile(databaseDir / kOrderFile, DbFile::Order, dataDir);
    UpgradeFile(databaseDir / kBackupFile, DbFile::Backup, dataDir);
}

fs::path DefaultDataDir(const fs::path& installerPath) {
    fs::path beside = installerPath.parent_path() / "data";
    if (fs::is_directory(beside)) return beside;
    return QLK_SOURCE_DATA_DIR;
}

}  // namespace qlkup
