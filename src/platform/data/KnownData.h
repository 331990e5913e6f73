#pragma once
// The data a program has read, known by its database's stamp (SQLite's user_version), which every
// restore's switch sets anew. While the program knows a file's stamp, no connection of the program
// commits to that file once its stamp changed: ids the program read before another program's
// restore never reach the restored data, whichever job writes and on whichever connection.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/data/DataSet.h"

struct sqlite3;
class TADOConnection;

// A commit refused: the database was switched since the program read it, and nothing was written.
class EDataSwitched : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

namespace qlk::data {

// The stamp the main file of `connection` has now.
std::int32_t StampOf(TADOConnection& connection);

class KnownData {
public:
    // The program knows the data of the connection's main file as its stamp is now, for the life
    // of this object.
    explicit KnownData(TADOConnection& connection);
    ~KnownData();
    KnownData(const KnownData&) = delete;
    KnownData& operator=(const KnownData&) = delete;

    // The file's stamp is another than the one the program knows: it was switched under it.
    bool Switched();
    // The program takes the data as the file holds it now, once it has let go of what it read before.
    void Accept();

    // `told` is called on the thread whose commit was refused, at each refusal.
    static void OnRefused(std::function<void()> told);

private:
    TADOConnection& connection_;
    std::string file_;  // the file's identity
};

// Makes the connection's commits check the stamps the program knows (TADOConnection::Open).
void GuardCommits(sqlite3* db);
// Called where a statement failed because of the guard: tells OnRefused's callback.
void CommitRefused();

}  // namespace qlk::data
