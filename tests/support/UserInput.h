#pragma once
// Input as a user gives it: through the application's event filters, so a handler's error
// reaches the application's report as it does in a running program.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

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

}  // namespace qlktest
