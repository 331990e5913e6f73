/*
 * Keeps small pieces of state in files of the program folder, such as lists, the print serial,
 * print task ids and the last notice, and prepares the texts for a restore. Functions given
 * `appDir` open their file anew on each call, so no settings are cached here between calls. File
 * names are joined to `appDir` directly, which therefore has to end with its delimiter.
 */
#include "core/domain/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "platform/text/Classes.h"
#include "platform/text/SysUtils.h"

namespace qlk::core {

std::string SettingsFile(const std::string& appDir) { return appDir + "daviz.dba"; }
std::string PrintSettingsFile(const std::string& appDir) { return appDir + "rm.dba"; }
std::string NoticeFile(const std::string& appDir) { return appDir + "notice.ini"; }

// Adds to what `into` already holds. A missing count reads as 0 and adds nothing; a missing item
// becomes an empty string, so the later ones keep their places.
void ReadList(const TIniFile& ini, const std::string& section, TStrings* into) {
    const int count = ini.ReadInteger(section, "count", 0);
    for (int i = 0; i < count; ++i) into->Add(ini.ReadString(section, "item" + std::to_string(i), ""));
}

void WriteList(TIniFile& ini, const std::string& section, const TStrings& items) {
    for (int i = 0; i < items.Count(); ++i) ini.WriteString(section, "item" + std::to_string(i), items.Strings(i));
    // A list shorter than the last one leaves old items behind in the section; this count keeps
    // ReadList from reaching them.
    ini.WriteInteger(section, "count", items.Count());
}

// A saved resolution of 0 means none is known, and the width is taken as it is. Otherwise the
// multiplication comes first to keep precision: 100 saved at 96 and shown at 144 gives 14400 / 96
// = 150.
int ScaledColumnWidth(int savedWidth, int savedPpi, int ppi) {
    if (savedPpi == 0 || savedPpi == ppi) return savedWidth;
    return savedWidth * ppi / savedPpi;
}

int StartDailySerial(const std::string& appDir, TDateTime today) {
    TIniFile settings(SettingsFile(appDir));
    const std::string day = FormatDateTime("d", today);
    if (settings.ReadString("secna", "pday", "") == day) return settings.ReadInteger("secna", "pnumb", 0);
    settings.WriteString("secna", "pday", day);
    return 0;
}

void StoreDailySerial(const std::string& appDir, int serial) {
    TIniFile(SettingsFile(appDir)).WriteInteger("secna", "pnumb", serial);
}

std::int64_t NextPrintTaskId(const std::string& appDir, std::int64_t lastGiven, std::int64_t serverSeconds) {
    TIniFile settings(SettingsFile(appDir));
    std::int64_t stored = 0;
    if (!TryStrToInt64(settings.ReadString("secna", "ptask", ""), stored)) stored = 0;
    // Ids keep rising within a run, across restarts and when the clock falls back. With 5000 last
    // given, 7000 stored and a server time of 6 seconds, the candidates are 5001, 7001 and 6000,
    // so 7001 is given. Stored text that is no number counts as 0.
    const std::int64_t next = std::max({lastGiven + 1, stored + 1, serverSeconds * 1000});
    settings.WriteString("secna", "ptask", std::to_string(next));
    return next;
}

// FormatSettings is shared by the whole program, so this also changes later conversions elsewhere
// that rely on it.
void SetProgramDateFormats() {
    FormatSettings.DateSeparator = '-';
    FormatSettings.ShortDateFormat = "yyyy-MM-dd";
    FormatSettings.TimeSeparator = ':';
    FormatSettings.LongTimeFormat = "HH:mm:ss";
}

int ReadLastNotice(const std::string& appDir) { return TIniFile(NoticeFile(appDir)).ReadInteger("news", "item", 0); }

// Stored as text but read back by ReadLastNotice as an integer.
void WriteLastNotice(const std::string& appDir, const std::string& version) {
    TIniFile(NoticeFile(appDir)).WriteString("news", "item", version);
}

std::string DefaultBackupArchive() { return QDir::homePath().toStdString() + "/数据备份/ordk.de"; }

std::string OfferedRestoreArchive(const std::string& appDir) {
    std::string path;
    try {
        // A settings file that cannot be read is only logged, and the user is still offered the
        // default archive, just as when no path is stored.
        path = TIniFile(SettingsFile(appDir)).ReadString("sec1", "dir", "");
    } catch (const EIniFileError& e) {
        qlk::os::LogSwallowed("the last backup path not read", e);
    }
    return path.empty() ? DefaultBackupArchive() : path;
}

// The backup time is the file's last change, and its sentence is left out when `archive` is no
// existing file. The offset is added to UTC seconds: 28800 shows midnight UTC as 08:00.
std::string RestoreWarning(const std::string& archive, std::int64_t serverAheadOfUnixSeconds) {
    std::string warning = "请注意原数据库的备份时间，新数据库将完全被原数据库在备份之前的数据替换！";
    const QFileInfo file(QString::fromStdString(archive));
    // In the server's time, as the list shows the orders' times.
    if (file.isFile())
        warning += "\n备份文件“" + archive + "”的备份时间：" +
                   FormatDateTime("yyyy-mm-dd hh:nn:ss",
                                  UnixToDateTime(file.lastModified().toSecsSinceEpoch() + serverAheadOfUnixSeconds)) +
                   "。";
    return warning +
           "\n恢复后，备份时间之后获取的快递单号、打印和发货都将不复存在，这些订单将显示为未获取单号、未打印、"
           "未发货。";
}

}  // namespace qlk::core
