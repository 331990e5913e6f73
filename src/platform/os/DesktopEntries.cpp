/*
 * Finds the program the desktop uses for a kind of file and builds its command line.
 * DefaultDesktopEntry asks xdg-mime for the entry's file name, DesktopEntryExec reads that entry's
 * Exec line, and DesktopEntryCommand splits the line into arguments for a path. An empty result
 * from one step makes the next give an empty one too, so a caller can chain them and test the
 * last.
 */
#include "platform/os/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "platform/os/Log.h"

namespace qlk::os {

namespace {

// A desktop without xdg-utils, or whose query hangs, counts as naming no program.
constexpr int kQueryTimeoutMs = 5000;
// A desktop entry is a small text; a larger file is no entry to read.
constexpr qint64 kMostEntryBytes = 64 * 1024;

// Works in one pass, so an escaped backslash cannot begin another escape: "\\s" becomes "\s",
// while "\s" becomes a space. An unknown escape gives its second character, and a lone backslash
// at the end stays.
std::string UnescapedValue(const std::string& value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char next = value[++i];
        text += next == 's' ? ' ' : next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return text;
}

}  // namespace

std::string DefaultDesktopEntry(const std::string& mimeType) {
    QProcess query;
    query.start("xdg-mime", {"query", "default", QString::fromStdString(mimeType)});
    if (!query.waitForStarted(kQueryTimeoutMs)) {
        Log("desktop entries: xdg-mime did not start");
        return {};
    }
    if (!query.waitForFinished(kQueryTimeoutMs)) {
        // The short wait lets the killed process end before query is destroyed.
        query.kill();
        query.waitForFinished(1000);
        Log("desktop entries: xdg-mime gave no answer in time");
        return {};
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return {};
    // The first of a list, as a line of mimeapps.list may name several.
    return query.readAllStandardOutput().split('\n').value(0).split(';').value(0).trimmed().toStdString();
}

std::string DesktopEntryExec(const std::string& name) {
    // Only a plain file name is taken: a slash could lead out of the applications folders searched
    // below.
    if (name.empty() || name.find('/') != std::string::npos || !name.ends_with(".desktop")) return {};
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString home = env.value("XDG_DATA_HOME");
    if (home.isEmpty()) home = QDir::homePath() + "/.local/share";
    QString system = env.value("XDG_DATA_DIRS");
    if (system.isEmpty()) system = "/usr/local/share:/usr/share";
    // The user's folder comes first, and the first file that opens decides, even when its entry
    // turns out unusable.
    for (const QString& dir : (home + ":" + system).split(':', Qt::SkipEmptyParts)) {
        QFile file(dir + "/applications/" + QString::fromStdString(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        if (file.size() > kMostEntryBytes) return {};
        std::string exec;
        bool inEntry = false, terminal = false;
        for (const QByteArray& raw : file.read(kMostEntryBytes).split('\n')) {
            const QByteArray line = raw.trimmed();
            // Other groups, such as "[Desktop Action new]", can have Exec keys of their own, which
            // must not replace the main one.
            if (line.startsWith('[')) {
                inEntry = line == "[Desktop Entry]";
                continue;
            }
            const qsizetype equals = line.indexOf('=');
            if (!inEntry || equals < 0) continue;
            // Splits at the first "=", so "Exec=env A=1 viewer" keeps "env A=1 viewer" as its
            // value.
            const QByteArray key = line.left(equals).trimmed(), value = line.mid(equals + 1).trimmed();
            if (key == "Exec") exec = value.toStdString();
            if (key == "Terminal") terminal = value == "true";
        }
        return terminal ? std::string() : UnescapedValue(exec);
    }
    return {};
}

// For the path "/tmp/a b.pdf", the line viewer --title "My file" %f gives four arguments: viewer,
// --title, My file and /tmp/a b.pdf. The path is inserted after splitting, so its spaces do not
// divide it.
std::vector<std::string> DesktopEntryCommand(const std::string& exec, const std::string& path) {
    std::vector<std::string> arguments;
    std::string word;
    // inWord is separate from the text in word so that an empty pair of quotes still gives an
    // empty argument.
    bool inWord = false, quoted = false, pathGiven = false;
    auto endWord = [&] {
        if (inWord) arguments.push_back(word);
        word.clear();
        inWord = false;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else if (c == '\\' && i + 1 < exec.size())
                word += exec[++i];
            else
                word += c;
        } else if (c == ' ' || c == '\t') {
            endWord();
        } else if (c == '"') {
            quoted = inWord = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            const char code = exec[++i];
            if (code == '%') {
                word += '%';
                inWord = true;
            } else if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
                // The path joins the word around it: "--file=%f" stays one argument.
                word += path;
                inWord = pathGiven = true;
            }
            // The icon, name and entry codes and the deprecated ones give nothing.
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) return {};
    endWord();
    // Tested before the path is added, or a line without a program would end up running the path
    // itself.
    if (arguments.empty()) return {};
    if (!pathGiven) arguments.push_back(path);
    return arguments;
}

}  // namespace qlk::os
