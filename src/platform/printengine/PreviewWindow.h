#pragma once
// The engine's preview: the pages of one or more documents as they will print, one below the
// other, with zoom. Not modal; the engine keeps one and fills it again for every preview.
#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/printengine/Render.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qlk::print {

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    PreviewWindow();

    void ShowDocuments(const std::string& title, const Template& layout, const std::vector<PrintData>& documents);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    const std::vector<PrintData>& Documents() const { return documents_; }
    // The page at print resolution-independent size (96 dots per inch).
    const QImage& Page(int index) const { return pages_.at(index); }
    void ZoomIn();
    void ZoomOut();

private:
    void ShowPages();

    std::vector<PrintData> documents_;
    std::vector<QImage> pages_;
    double zoom_ = 1.0;
    QScrollArea* scroll_;
    QWidget* sheet_;
    QVBoxLayout* sheetLayout_;
    QLabel* status_;
};

}  // namespace qlk::print
