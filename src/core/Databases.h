#pragma once
// The two databases: order.dba (working store, ADOConnection2) and backup.dba (archive,
// ADOConnection1), in the program folder or on the LAN data server's share; their compaction,
// the schema probes of start-up and the hand-over to the updater.
#include <functional>
#include <string>
#include <vector>

#include "core/domain/SchemaCheck.h"

class TADOConnection;
class TADOQuery;
class TEdit;

namespace qlk::core {

class Session;

// Set by the updater for the program it starts after a hand-over: a second hand-over in that
// run would loop, so the program names what is still missing and ends instead.
inline constexpr const char* kUpgradedVariable = "QLK_UPGRADED";
bool StartedByUpdater();

// Folder of the share "Quillark打印" of a data server: <lan root>/<server>/Quillark打印/.
// Empty when the name cannot be a server name (a path, "..", blanks only).
std::string LanShareDir(const std::string& server);
// Folder the databases are opened from: the share for a server name, else the program folder.
std::string DataDir(const std::string& appDir, const std::string& server);

// The updater beside the program.
std::string UpdaterFile(const std::string& appDir);

// Opens `file` on `connection` and checks that it is a readable database. False when not.
bool ConnectDatabase(TADOConnection& connection, const std::string& file);

// Start-up steps of the main window's create handler; each returns false when the create
// handler must stop.
// Makes the working file keep its free pages at its end, so that the start-up clean-up gives them
// back; the file of an earlier version's compaction becomes the working file when that is missing,
// and a working file still missing ends the program.
bool CompactWorkingFile(const std::string& appDir);
// order.dba of the LAN server in `lanServer`, or of the program folder when that is empty or
// cannot be reached (the box is then cleared for this run).
void ConnectOrderDatabase(Session& session, TEdit& lanServer);
// What a missing piece of the layout is handed to when the updater can add it.
using HandOver = std::function<void(const ESchemaMissing& missing)>;
// Probes the shop table, clears the download marks and opens the shop list.
bool OpenShopTable(Session& session, TADOQuery& shopList, const HandOver& handOver);
// backup.dba beside order.dba, and the goods list on it.
bool ConnectArchiveDatabase(Session& session, const std::string& lanServer, TADOQuery& goods, const HandOver& handOver);

}  // namespace qlk::core
