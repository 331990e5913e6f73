#include "platform/printengine/PreviewWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/vcl/Forms.h"

namespace qlk::print {

namespace {

// Pages are drawn at twice the screen's resolution so that zooming in stays sharp.
constexpr int kPreviewDpi = 192;
constexpr double kScreenDpi = 96;

}  // namespace

PreviewWindow::PreviewWindow() : QWidget(nullptr, Qt::Window) {
    setObjectName("PrintPreview");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(820, 900);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout();
    auto* zoomIn = new QPushButton("放大", this);
    zoomIn->setObjectName("ZoomIn");
    auto* zoomOut = new QPushButton("缩小", this);
    zoomOut->setObjectName("ZoomOut");
    auto* close = new QPushButton("关闭", this);
    close->setObjectName("Close");
    status_ = new QLabel(this);
    bar->addWidget(zoomIn);
    bar->addWidget(zoomOut);
    bar->addWidget(status_, 1);
    bar->addWidget(close);
    layout->addLayout(bar);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    sheet_ = new QWidget();
    sheetLayout_ = new QVBoxLayout(sheet_);
    sheetLayout_->setAlignment(Qt::AlignHCenter);
    scroll_->setWidget(sheet_);
    scroll_->setWidgetResizable(true);
    layout->addWidget(scroll_, 1);
    connect(zoomIn, &QPushButton::clicked, this, [this] { ZoomIn(); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { ZoomOut(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void PreviewWindow::ShowDocuments(const std::string& title, const Template& layout,
                                  const std::vector<PrintData>& documents) {
    setWindowTitle(QString::fromStdString(title));
    documents_ = documents;
    pages_.clear();
    for (const PrintData& data : documents)
        for (QImage& page : RenderPages(layout, data, kPreviewDpi)) pages_.push_back(std::move(page));
    zoom_ = 1.0;
    ShowPages();
    ShowWithinWorkArea(*this);
    raise();
    activateWindow();
}

void PreviewWindow::ZoomIn() {
    zoom_ = std::min(zoom_ * 1.25, 4.0);
    ShowPages();
}

void PreviewWindow::ZoomOut() {
    zoom_ = std::max(zoom_ / 1.25, 0.25);
    ShowPages();
}

void PreviewWindow::ShowPages() {
    while (QLayoutItem* item = sheetLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const double factor = zoom_ * kScreenDpi / kPreviewDpi;
    for (const QImage& page : pages_) {
        auto* label = new QLabel(sheet_);
        const QPixmap picture =
            QPixmap::fromImage(page.scaled(page.size() * factor, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        label->setPixmap(picture);
        label->setFrameShape(QFrame::Box);
        label->setFixedSize(picture.size() + QSize(2 * label->frameWidth(), 2 * label->frameWidth()));
        sheetLayout_->addWidget(label, 0, Qt::AlignHCenter);
    }
    status_->setText(QString("共%1页  %2%").arg(pages_.size()).arg(qRound(zoom_ * 100)));
}

}  // namespace qlk::print
