#pragma once
// The settings files beside the program: daviz.dba (user interface and features), rm.dba
// (printing), notice.ini (last notice shown) and the LAN probe temp.ini. All are INI text in
// GBK; none is held open between uses.
#include <cstdint>
#include <string>
#include <vector>

class TIniFile;
class TStrings;
struct TDateTime;

namespace qlk::core {

std::string SettingsFile(const std::string& appDir);       // daviz.dba
std::string PrintSettingsFile(const std::string& appDir);  // rm.dba
std::string NoticeFile(const std::string& appDir);         // notice.ini

// Lists kept as "count" and "item<i>" (i from 0) of one section.
void ReadList(const TIniFile& ini, const std::string& section, TStrings* into);
// Writes the items, then the count; keys above a shorter count stay in the file unread.
void WriteList(TIniFile& ini, const std::string& section, const TStrings& items);

// A grid column width saved at `savedPpi` (0 = the current density) shown at `ppi`.
int ScaledColumnWidth(int savedWidth, int savedPpi, int ppi);

// The day's print serial ([secna] pnumb), counted from the day of month it began ([secna] pday):
// at start the stored serial on the same day of month, else 0 with `today`'s day stored.
int StartDailySerial(const std::string& appDir, TDateTime today);
void StoreDailySerial(const std::string& appDir, int serial);
// The id of the next print task, kept beside the serial ([secna] ptask): above every id the
// folder gave before and above `lastGiven` of this run (should the file not take the write), and
// not below the server clock's seconds times 1000, so a folder whose settings were lost does not
// give its old ids again.
std::int64_t NextPrintTaskId(const std::string& appDir, std::int64_t lastGiven, std::int64_t serverSeconds);

// The archive a backup offers at first: ordk.de in 数据备份 of the home folder.
std::string DefaultBackupArchive();
// The archive a restore offers: the one last backed up to or restored from ([sec1] dir), else the
// backup's first offer.
std::string OfferedRestoreArchive(const std::string& appDir);
// What the seller reads before a restore from `archive`: its backup time, where the file is there,
// and what the restored data no longer holds. The time is given by the server's clock, which runs
// `serverAheadOfUnixSeconds` ahead of the machine's Unix seconds.
std::string RestoreWarning(const std::string& archive, std::int64_t serverAheadOfUnixSeconds);

// The program's own date and time formats; the machine's locale settings stay untouched.
void SetProgramDateFormats();

// [news] item of notice.ini: the latest version whose notice was opened or closed.
int ReadLastNotice(const std::string& appDir);
void WriteLastNotice(const std::string& appDir, const std::string& version);

}  // namespace qlk::core
