/*
 * Turns message and file requests into Qt dialogs and the user's clicks back into the classic
 * answer numbers. ShowMessage and MessageDlg go through Application->MessageBox, while
 * TOpenDialog::Execute asks the host from Dialogs() itself. RealDialogs is that host until
 * SetDialogHost names another. Its dialogs block in exec() and take a visible stay-on-top window,
 * if there is one, as their parent.
 */
#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/os/Files.h"
#include "platform/vcl/Forms.h"

namespace qlk::vcl {
namespace {

// On the offscreen platform nobody can answer a dialog: stop loudly instead of waiting forever.
void RefuseWithoutScreen(const std::string& what) {
    if (QGuiApplication::platformName() != "offscreen") return;
    // stderr is not fully buffered, so the line gets out although abort does not flush streams.
    std::fprintf(stderr, "unanswerable %s on the offscreen platform\n", what.c_str());
    std::abort();
}

// The file list's sizes and times in the program's locale: Qt's file model takes them from the
// desktop's.
class ProgramLocaleFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        // Column numbers of QFileSystemModel: name 0, size 1, type 2, time 3.
        enum { kSizeColumn = 1, kTimeColumn = 3 };
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != kSizeColumn && index.column() != kTimeColumn))
            return QIdentityProxyModel::data(index, role);
        // The file model understands only its own indexes, so the proxy's index is mapped first.
        const QModelIndex source = mapToSource(index);
        if (index.column() == kTimeColumn) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        // Folders keep whatever text the file model gives them.
        if (files->isDir(source)) return QIdentityProxyModel::data(index, role);
        return QLocale().formattedDataSize(files->size(source));
    }
};

// "Pictures|*.jpg;*.png|All|*.*" -> "Pictures (*.jpg *.png);;All (*.*)"
QString QtFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    // Parts are taken in pairs, name then patterns. A last name without patterns is dropped:
    // "A|*.a|B" gives only "A (*.a)", and an empty filter gives an empty string.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out.join(";;");
}

class RealDialogs : public DialogHost {
public:
    int Message(const MessageRequest& request) override {
        RefuseWithoutScreen("message box \"" + request.text + "\"");
        // A box behind such a window could be neither seen nor answered: it goes in front of it.
        QWidget* above = StayOnTopWindow();
        QMessageBox box(IconOf(request.flags), QString::fromStdString(request.caption),
                        QString::fromStdString(request.text), QMessageBox::NoButton, above);
        if (above) box.setWindowFlag(Qt::WindowStaysOnTopHint);
        // A short text leaves the box as narrow as its buttons: it stays wide enough for its title.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addItem(new QSpacerItem(TitleBarWidthFor(request.caption), 0, QSizePolicy::Minimum), grid->rowCount(),
                          0, 1, grid->columnCount());
        struct Choice {
            QMessageBox::StandardButton button;
            int answer;
        };
        // The order matters: the first entry is the default button and the second is the one
        // MB_DEFBUTTON2 selects. The same table later translates the click into the answer.
        std::vector<Choice> choices;
        switch (request.Buttons()) {
        case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_ABORTRETRYIGNORE:
            choices = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
            break;
        case MB_YESNOCANCEL:
            choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
        case MB_RETRYCANCEL: choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
        // Covers MB_OK and any button code not listed above.
        default: choices = {{QMessageBox::Ok, IDOK}}; break;
        }
        QMessageBox::StandardButtons buttons;
        for (const auto& c : choices) buttons |= c.button;
        box.setStandardButtons(buttons);
        // The buttons speak the program's language, whatever the desktop's is.
        const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
            {QMessageBox::Ok, "确定"},    {QMessageBox::Cancel, "取消"}, {QMessageBox::Yes, "是"},
            {QMessageBox::No, "否"},      {QMessageBox::Abort, "中止"},  {QMessageBox::Retry, "重试"},
            {QMessageBox::Ignore, "忽略"}};
        // Must follow setStandardButtons, which creates the buttons; button() returns null for
        // those this box lacks.
        for (const auto& [button, caption] : captions)
            if (QAbstractButton* shown = box.button(button)) shown->setText(QString::fromUtf8(caption));
        // MB_YESNO | MB_DEFBUTTON2 makes No the default. A box with a single button keeps index 0,
        // so the lookup stays in range.
        const std::size_t defaultIndex = (request.flags & MB_DEFBUTTON2) && choices.size() > 1 ? 1 : 0;
        box.setDefaultButton(choices[defaultIndex].button);
        // Window flags are set before exec, since changing them on a visible window hides it.
        if (request.flags & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint);
        const int clicked = box.exec();
        for (const auto& c : choices)
            if (c.button == clicked) return c.answer;
        // Reached when exec reports none of the listed buttons. A box with only OK counts as
        // confirmed, every other one as cancelled, even a Yes/No box that has no Cancel button.
        return choices.size() == 1 ? IDOK : IDCANCEL;
    }

    std::optional<std::string> File(const FileRequest& request) override {
        RefuseWithoutScreen("file dialog");
        const std::unique_ptr<QFileDialog> dialog = FileDialogFor(request);
        // Cancelling and an empty selection both count as no file.
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
        return dialog->selectedFiles().first().toStdString();
    }

    bool RunModal(TCustomForm&) override { return false; }

private:
    static QMessageBox::Icon IconOf(unsigned flags) {
        // Keeps only the icon bits: 0x134 (Yes/No, second button as default, warning) leaves 0x30,
        // MB_ICONWARNING.
        switch (flags & 0xF0) {
        case MB_ICONERROR: return QMessageBox::Critical;
        case MB_ICONQUESTION: return QMessageBox::Question;
        case MB_ICONWARNING: return QMessageBox::Warning;
        case MB_ICONINFORMATION: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
        }
    }
};

RealDialogs& Real() {
    // Built on first use, so it is ready even for a call made during static initialisation.
    static RealDialogs real;
    return real;
}

// Not owned: a host must stay alive until it is replaced or reset with nullptr.
std::atomic<DialogHost*> current{nullptr};

}  // namespace

QWidget* StayOnTopWindow(const QWidget* besides) {
    // Returns the first match in Qt's order, which need not be the topmost window.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != besides && window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return window;
    return nullptr;
}

std::unique_ptr<QFileDialog> FileDialogFor(const FileRequest& request) {
    const QString filter = QtFilter(request.filter);
    QString start = QString::fromStdString(request.fileName);
    // The initial folder counts only when the file name brings no path: "/data" and "a.txt" start
    // at "/data/a.txt", while "/tmp/a.txt" stays as it is.
    if (!request.initialDir.empty() && ExtractFilePath(request.fileName).empty())
        start = QString::fromStdString(IncludeTrailingPathDelimiter(request.initialDir) + request.fileName);
    // A dialog behind such a window could be neither seen nor answered: it goes in front of it.
    QWidget* above = StayOnTopWindow();
    auto dialog = std::make_unique<QFileDialog>(above, QString::fromStdString(request.title), start, filter);
    if (above) dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    // The dialog is the proxy's parent and so frees it.
    dialog->setProxyModel(new ProgramLocaleFileColumns(dialog.get()));
    dialog->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet; opening must not.
    dialog->setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // filterIndex counts from 1: 2 selects filters[1]. An index out of range leaves the dialog's
    // own preselection.
    const QStringList filters = filter.split(";;");
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog->selectNameFilter(filters[request.filterIndex - 1]);
    return dialog;
}

DialogHost& Dialogs() {
    // Loaded once, so the null test and the use see the same pointer even if another thread
    // changes it.
    DialogHost* host = current.load();
    return host ? *host : Real();
}

void SetDialogHost(DialogHost* host) { current = host; }

}  // namespace qlk::vcl

void ShowMessage(const std::string& text) { Application->MessageBox(text, Application->Title(), MB_OK); }

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    unsigned flags = MB_OK;
    // The larger set is tested first: mbYesNoCancel (11) contains the bits of mbYesNo (3), so the
    // reverse order would lose the Cancel button. A set that matches no test keeps MB_OK.
    if ((buttons & mbYesNoCancel) == mbYesNoCancel)
        flags = MB_YESNOCANCEL;
    else if ((buttons & mbYesNo) == mbYesNo)
        flags = MB_YESNO;
    else if ((buttons & mbOKCancel) == mbOKCancel)
        flags = MB_OKCANCEL;
    else if (buttons & mbRetry)
        flags = MB_RETRYCANCEL;
    // Both tables are indexed by TMsgDlgType and must keep its order; mtCustom, the last, has no
    // icon and takes the application's title as caption.
    static constexpr unsigned icons[] = {MB_ICONWARNING, MB_ICONERROR, MB_ICONINFORMATION, MB_ICONQUESTION, 0};
    static const char* const captions[] = {"警告", "错误", "信息", "确认", ""};
    const std::string caption = type == mtCustom ? Application->Title() : captions[type];
    return Application->MessageBox(text, caption, flags | icons[type]);  // answers and modal results share values
}

bool TOpenDialog::Execute() {
    auto chosen = qlk::vcl::Dialogs().File(request_);
    // Cancelling leaves the request, and so FileName, untouched.
    if (!chosen) return false;
    std::string name = *chosen;
    if (!request_.defaultExt.empty() && ExtractFileExt(name).empty()) {
        const std::string& ext = request_.defaultExt;
        // "txt" and ".txt" both turn "a" into "a.txt". The check for an empty extension above
        // makes ext[0] valid.
        name += ext[0] == '.' ? ext : "." + ext;
    }
    // The name stays in the request, so the next Execute starts from it; once it holds a path,
    // InitialDir no longer counts.
    request_.fileName = name;
    return true;
}
