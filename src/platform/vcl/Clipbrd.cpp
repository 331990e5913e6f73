/*
 * Passes text between UTF-8 std::string and Qt's application-wide clipboard, through one
 * TClipboard built on first use and kept by Clipboard().
 */
#include "platform/vcl/Clipbrd.h"

#include <QApplication>
#include <QClipboard>

std::string TClipboard::AsText() const { return QApplication::clipboard()->text().toStdString(); }
void TClipboard::SetAsText(const std::string& text) {
    QApplication::clipboard()->setText(QString::fromStdString(text));
}
void TClipboard::Clear() { QApplication::clipboard()->clear(); }

TClipboard* Clipboard() {
    static TClipboard clipboard;
    return &clipboard;
}
