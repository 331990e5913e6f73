// qlkdesk: the program entry.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quillark订单管理系统"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quillark打印"));
    window.showMaximized();
    return app.exec();
}
