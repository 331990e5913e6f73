#include "platform/vcl/Input.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace qlk::vcl {
namespace {

int QtKeyOf(WORD vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
    for (int key = Qt::Key_Escape; key <= Qt::Key_Direction_R; ++key)
        if (VirtualKeyOf(key) == vk) return key;
    for (int key = Qt::Key_Space; key <= Qt::Key_AsciiTilde; ++key)
        if (VirtualKeyOf(key) == vk) return key;
    return 0;
}

QString TextOf(WORD vk) {
    if (vk == VK_RETURN) return "\r";
    if (vk == VK_SPACE || (vk >= '0' && vk <= '9')) return QString(QChar(vk));
    if (vk >= 'A' && vk <= 'Z') return QString(QChar(vk - 'A' + 'a'));
    return {};
}

}  // namespace

void SendKeyPress(WORD virtualKey) {
    QWidget* target = QApplication::focusWidget();
    if (!target) return;
    const int key = QtKeyOf(virtualKey);
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, TextOf(virtualKey)));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, TextOf(virtualKey)));
}

void SetCursorPos(int x, int y) { QCursor::setPos(x, y); }

void SendMouseClick(int x, int y) {
    const QPoint global(x, y);
    QWidget* target = QApplication::widgetAt(global);
    if (!target) return;
    const QPointF local = target->mapFromGlobal(global);
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            target, new QMouseEvent(type, local, QPointF(global), Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
}

}  // namespace qlk::vcl
