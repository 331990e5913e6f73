#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <cstdlib>
#include <optional>

#include "EngineFixture.h"
#include "platform/printengine/DesignerWindow.h"
#include "support/ScriptedDialogs.h"

using namespace qlk::print;
using enginetest::ReadText;
using enginetest::WriteText;

namespace {

void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A left-button drag on the canvas from `from` by `by`, in two steps.
void Drag(QWidget* canvas, QPoint from, QPoint by) {
    Mouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(canvas, QEvent::MouseMove, from + by / 2, Qt::LeftButton);
    Mouse(canvas, QEvent::MouseMove, from + by, Qt::LeftButton);
    Mouse(canvas, QEvent::MouseButtonRelease, from + by, Qt::NoButton);
}

void Type(QLineEdit* box, const QString& text) {
    box->selectAll();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(box, &key);
}

}  // namespace

class Designer : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* previous = std::getenv("XDG_CONFIG_HOME")) previousConfig_ = previous;
        setenv("XDG_CONFIG_HOME", folder_.File("config").c_str(), 1);
        WriteText(file_, enginetest::kWaybill);
        WriteText(folder_.File("rept/zto0.rmo"), "pristine");
        sample_.order = {{"姓名", "张三"}, {"快递单号", "7730001"}};
    }
    void TearDown() override {
        delete designer_;
        if (previousConfig_)
            setenv("XDG_CONFIG_HOME", previousConfig_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    void Preset(const char* section, const char* key, const std::string& value) {
        std::filesystem::create_directories(DesignerSettingsFile().parent_path());
        TIniFile(DesignerSettingsFile().string()).WriteString(section, key, value);
    }
    DesignerWindow& Open() {
        designer_ = new DesignerWindow(file_, LoadTemplate(file_), sample_);
        designer_->setAttribute(Qt::WA_DeleteOnClose, false);
        designer_->show();
        return *designer_;
    }
    const Item& ItemOf(const DesignerWindow& designer, int index) const {
        return designer.Layout().bands[0].items[index];
    }

    qlktest::ProgramFolder folder_{qlktest::ProgramFolder::Empty{}};
    std::filesystem::path file_ = folder_.File("rept/zto0.rmf");
    PrintData sample_;
    DesignerWindow* designer_ = nullptr;
    std::optional<std::string> previousConfig_;
    qlktest::ScriptedDialogs dialogs_;
};

TEST_F(Designer, MovesResizesAndEditsAFieldAndSavesItForTheNextOpening) {
    DesignerWindow& designer = Open();
    QWidget* canvas = designer.Canvas();
    const DesignerWindow::ItemRef name{0, 1};
    const QRect before = designer.ItemRectOnCanvas(name);
    Drag(canvas, before.center(), {40, 25});
    EXPECT_EQ(designer.Selected(), name);
    const QRect moved = designer.ItemRectOnCanvas(name);
    EXPECT_NEAR(moved.left() - before.left(), 40, 1);
    EXPECT_NEAR(moved.top() - before.top(), 25, 1);
    EXPECT_EQ(moved.size(), before.size());

    Drag(canvas, moved.bottomRight(), {-60, 20});
    const QRect resized = designer.ItemRectOnCanvas(name);
    EXPECT_EQ(resized.topLeft(), moved.topLeft());
    EXPECT_NEAR(resized.width() - moved.width(), -60, 1);
    EXPECT_NEAR(resized.height() - moved.height(), 20, 1);

    designer.FieldBox()->setCurrentIndex(designer.FieldBox()->findData("shou.电话"));
    emit designer.FieldBox()->activated(designer.FieldBox()->currentIndex());
    designer.SizeBox()->setValue(14);
    designer.FontBox()->setText("黑体");
    emit designer.FontBox()->editingFinished();
    EXPECT_TRUE(designer.Modified());
    const Item edited = ItemOf(designer, 1);

    ASSERT_TRUE(designer.Save());
    EXPECT_FALSE(designer.Modified());
    const Template reloaded = LoadTemplate(file_);
    const Item& saved = reloaded.bands[0].items[1];
    EXPECT_EQ(std::tie(saved.x, saved.y, saved.w, saved.h), std::tie(edited.x, edited.y, edited.w, edited.h));
    EXPECT_EQ(saved.field, "shou.电话");
    EXPECT_DOUBLE_EQ(saved.size, 14);
    EXPECT_EQ(saved.font, "黑体");
    EXPECT_EQ(ReadText(folder_.File("rept/zto0.rmo")), "pristine");
}

TEST_F(Designer, PlacesEditsAndDeletesStaticTexts) {
    DesignerWindow& designer = Open();
    const size_t count = designer.Layout().bands[0].items.size();
    designer.Select({0, 0});
    designer.AddText();
    ASSERT_EQ(designer.Layout().bands[0].items.size(), count + 1);
    Type(designer.TextBox(), "易碎轻放");
    EXPECT_EQ(designer.Layout().bands[0].items.back().text, "易碎轻放");
    designer.AddField("tuser.手机");
    EXPECT_EQ(designer.Layout().bands[0].items.back().field, "tuser.手机");
    designer.Select({0, 0});
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&designer, &del);
    ASSERT_EQ(designer.Layout().bands[0].items.size(), count + 1);
    EXPECT_EQ(ItemOf(designer, 0).field, "shou.姓名") << "the label went, the name moved up";
    ASSERT_TRUE(designer.Save());
    EXPECT_EQ(LoadTemplate(file_).bands[0].items.size(), count + 1);
}

TEST_F(Designer, HonoursTheGridAndTheWindowPlacesOfItsSettings) {
    Preset("DesignerForm", "GridAlign", "1");
    Preset("DesignerForm", "GridShow", "1");
    Preset("InspectorForm", "XPosition", "592");
    Preset("InspectorForm", "YPosition", "165");
    Preset("InspectorForm", "isVisible", "1");
    Preset("InsertFieldsForm", "isVisible", "0");
    DesignerWindow& designer = Open();
    EXPECT_TRUE(designer.GridShown());
    EXPECT_EQ(designer.Inspector()->pos(), QPoint(592, 165));
    EXPECT_TRUE(designer.Inspector()->isVisible());
    EXPECT_FALSE(designer.FieldList()->isVisible());
    const QRect before = designer.ItemRectOnCanvas({0, 1});
    Drag(designer.Canvas(), before.center(), {13, 7});
    const Item& moved = ItemOf(designer, 1);
    EXPECT_EQ(moved.x % 10, 0) << moved.x;
    EXPECT_EQ(moved.y % 10, 0) << moved.y;
    EXPECT_NE(moved.x, 350);
}

TEST_F(Designer, ClosingWithChangesAsksAndNoKeepsTheFile) {
    DesignerWindow& designer = Open();
    designer.DeleteSelected();
    designer.Select({0, 0});
    designer.DeleteSelected();
    dialogs_.AnswerMessage(IDCANCEL).AnswerMessage(IDNO);
    EXPECT_FALSE(designer.close()) << "cancel keeps the designer open";
    EXPECT_TRUE(designer.close());
    EXPECT_EQ(ReadText(file_), enginetest::kWaybill);
    ASSERT_EQ(dialogs_.Messages().size(), 2u);
    EXPECT_EQ(dialogs_.Messages()[0].text, "模板已修改，是否保存？");
}
