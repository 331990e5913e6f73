#pragma once
// The database layout the installer creates and upgrades: every table of order.dba and
// backup.dba, column for column. The program itself never creates or alters these tables.
#include <string>
#include <vector>

namespace qlkup {

// How a column's values are held in SQLite.
enum class ColumnForm {
    Id,         // INTEGER PRIMARY KEY AUTOINCREMENT, assigned by the database
    Key,        // INTEGER PRIMARY KEY given by the program: the rows are kept in its order
    Text,       // TEXT (short or long text; SQLite does not care about sizes)
    Integer,    // INTEGER
    ZeroFirst,  // INTEGER DEFAULT 0: a new row starts at 0 (files of older layouts may hold NULL)
    Money,      // REAL
    YesNo,      // INTEGER 0/1 NOT NULL DEFAULT 0
    TextTime,   // TEXT "yyyy-MM-dd HH:mm:ss" written as text by the program
    DateTime,   // DATETEXT (text) "yyyy-MM-dd HH:mm:ss"; zero date "1899-12-30 00:00:00", none NULL
};

enum class DbFile { Order, Backup, Both };

struct ColumnDef {
    std::string name;
    ColumnForm form;
};

struct IndexDef {
    std::string name;
    std::vector<std::string> columns;
    bool unique;
    // A partial index holds only the rows this condition selects; SQLite uses it for a statement
    // that names the condition as it stands.
    std::string where = {};
    DbFile file = DbFile::Both;
};

struct TableDef {
    std::string name;
    DbFile file;
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;
};

// Every table of both files, in creation order.
const std::vector<TableDef>& Tables();

// The tables that belong in one file (Both counts for either).
std::vector<const TableDef*> TablesOf(DbFile file);

// SQL type clause of a column form, e.g. "INTEGER NOT NULL DEFAULT 0".
std::string ColumnTypeSql(ColumnForm form);

}  // namespace qlkup
