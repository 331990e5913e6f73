#pragma once
// Input as a user gives it: through the application's event filters, so a handler's error
// reaches the application's report as it does in a running program.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <string>

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

namespace qlktest {

// A left click in the middle of the control.
inline void ClickAsAUser(TControl* control) {
    QWidget* widget = control->Widget();
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Key presses as the keyboard sends them: each character arrives as its own key with its text.
inline void SendKeys(QWidget* widget, const std::string& text) {
    for (const QChar ch : QString::fromStdString(text)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
    }
}

inline void SendBackspace(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
    QApplication::sendEvent(widget, &press);
}

// Types over the whole text of an edit box; an empty text clears it with Backspace.
inline void Type(TEdit* edit, const std::string& text) {
    edit->SetFocus();
    edit->SelectAll();
    if (text.empty())
        SendBackspace(edit->Widget());
    else
        SendKeys(edit->Widget(), text);
}

inline void Type(TComboBox* box, const std::string& text) {
    box->SetFocus();
    QLineEdit* line = static_cast<QComboBox*>(box->Widget())->lineEdit();
    line->selectAll();
    if (text.empty())
        SendBackspace(line);
    else
        SendKeys(line, text);
}

// A left click in the middle of the control as the screen delivers it: to its shown window, which
// hands it on to the control, so whatever watches the window's input sees it as it sees a user's.
inline void ClickOnScreen(TControl* control) {
    QWidget* widget = control->Widget();
    QWidget* top = widget->window();
    QWindow* screen = top->windowHandle();
    if (!screen || !top->isVisible()) return;
    const QPointF at = widget->mapTo(top, QPointF(widget->width() / 2.0, widget->height() / 2.0));
    const QPointF global = top->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(screen, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(screen, &release);
}

}  // namespace qlktest
