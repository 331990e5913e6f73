#pragma once
// Input as a user gives it: through the application's event filters, so a handler's error
// reaches the application's report as it does in a running program.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "platform/vcl/Controls.h"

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
