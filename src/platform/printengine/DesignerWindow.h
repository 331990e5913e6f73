#pragma once
// The engine's template designer: the template drawn with an order as sample data; texts and
// fields are placed, moved, resized and deleted with the mouse and edited in the property
// window; 保存 replaces the template file through a temporary file. Not modal. Its settings
// file presets the grid and where the property and field windows stand.
#include <QWidget>

#include <filesystem>
#include <string>

#include "platform/printengine/Render.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace qlk::print {

class DesignerWindow : public QWidget {
    Q_OBJECT
public:
    DesignerWindow(std::filesystem::path file, Template layout, PrintData sample);

    struct ItemRef {
        int band = -1;
        int item = -1;
        bool Valid() const { return band >= 0 && item >= 0; }
        friend bool operator==(const ItemRef&, const ItemRef&) = default;
    };

    const Template& Layout() const { return layout_; }
    const std::filesystem::path& File() const { return file_; }
    const PrintData& Sample() const { return sample_; }
    bool Modified() const { return modified_; }
    ItemRef Selected() const { return selected_; }
    void Select(ItemRef item);
    // The item's box on the canvas, in the canvas's pixels.
    QRect ItemRectOnCanvas(ItemRef item) const;
    QWidget* Canvas() const { return canvas_; }
    QWidget* Inspector() const { return inspector_; }
    QWidget* FieldList() const { return fieldWindow_; }
    bool GridShown() const { return gridShow_; }
    bool GridAligned() const { return gridAlign_; }

    // A static text or a field placed in the selected item's band (else the first band).
    void AddText();
    void AddField(const std::string& field);
    void DeleteSelected();

    // False when the file could not be written; the user was told.
    bool Save();
    // Asks whether to save unsaved changes: false when the user keeps the designer open.
    bool CloseAsked();
    // Drops unsaved changes without asking, when the engine lets go of everything.
    void Discard() { modified_ = false; }

    // Canvas callbacks.
    void PaintCanvas(QPainter& painter);
    void MousePress(const QPoint& at);
    void MouseMove(const QPoint& at);
    void MouseRelease();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double Scale() const;
    void FitCanvas();
    void Zoom(double factor);
    int BandTop(const Band& band) const;
    int CanvasHeight() const;
    Item* SelectedItem();
    void AddItem(Item item);
    ItemRef ItemAt(const QPoint& at) const;
    void Changed();
    void ShowProperties();
    void BuildInspector(int x, int y, bool visible);
    void BuildFieldList(int x, bool visible);
    std::string DisplayText(const Item& item, int line) const;
    int Snap(int value) const;

    std::filesystem::path file_;
    Template layout_;
    PrintData sample_;
    ItemRef selected_;
    bool modified_ = false;
    bool gridShow_ = false;
    bool gridAlign_ = false;
    double zoom_ = 1.0;

    enum class Drag { None, Move, Resize };
    Drag drag_ = Drag::None;
    QPoint pressedAt_;
    Item pressedItem_;

    QWidget* canvas_;
    QWidget* inspector_ = nullptr;
    QWidget* fieldWindow_ = nullptr;
    QListWidget* fields_ = nullptr;
    bool filling_ = false;  // the property controls are being filled, not edited
    QLineEdit* text_ = nullptr;
    QComboBox* field_ = nullptr;
    QLineEdit* font_ = nullptr;
    QDoubleSpinBox* size_ = nullptr;
    QCheckBox* bold_ = nullptr;
    QCheckBox* wrap_ = nullptr;
    QComboBox* align_ = nullptr;
    QSpinBox *x_ = nullptr, *y_ = nullptr, *w_ = nullptr, *h_ = nullptr;

public:
    // The property controls, as the user edits them.
    QLineEdit* TextBox() const { return text_; }
    QComboBox* FieldBox() const { return field_; }
    QLineEdit* FontBox() const { return font_; }
    QDoubleSpinBox* SizeBox() const { return size_; }
};

}  // namespace qlk::print
