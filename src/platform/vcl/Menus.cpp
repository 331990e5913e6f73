#include "platform/vcl/Menus.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

#include "platform/vcl/Forms.h"

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), action_(new QAction) {
    QObject::connect(action_, &QAction::triggered, [this] {
        try {
            Click();
        } catch (const std::exception& e) {
            Application->HandleException(e);
        }
    });
}

TMenuItem::~TMenuItem() {
    if (parent_) parent_->Remove(this);
    for (TMenuItem* child : items_) child->parent_ = nullptr;
    subMenu_.reset();
    delete action_;
}

void TMenuItem::SetName(const std::string& name) {
    TComponent::SetName(name);
    action_->setObjectName(QString::fromStdString(name));
}

void TMenuItem::SetCaption(const std::string& caption) {
    caption_ = caption;
    const bool separator = caption == "-";
    action_->setSeparator(separator);
    // A separator with text is drawn as a section heading, showing the "-".
    action_->setText(separator ? QString() : QString::fromStdString(caption));
}

bool TMenuItem::Visible() const { return action_->isVisible(); }
void TMenuItem::SetVisible(bool visible) { action_->setVisible(visible); }
bool TMenuItem::Enabled() const { return action_->isEnabled(); }
void TMenuItem::SetEnabled(bool enabled) { action_->setEnabled(enabled); }
bool TMenuItem::Checked() const { return action_->isChecked(); }

void TMenuItem::SetChecked(bool checked) {
    action_->setCheckable(true);
    action_->setChecked(checked);
}

QMenu* TMenuItem::SubMenu() {
    if (!subMenu_) {
        subMenu_ = std::make_unique<QMenu>();
        if (!Name().empty()) subMenu_->setObjectName(QString::fromStdString(Name()));
        action_->setMenu(subMenu_.get());
    }
    return subMenu_.get();
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (item->parent_) item->parent_->Remove(item);
    QMenu* menu = SubMenu();
    QAction* before = index < Count() ? items_[index]->action_ : nullptr;
    menu->insertAction(before, item->action_);
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* item) {
    auto at = std::find(items_.begin(), items_.end(), item);
    if (at == items_.end()) return;
    items_.erase(at);
    if (subMenu_) subMenu_->removeAction(item->action_);
    item->parent_ = nullptr;
}

void TMenuItem::Delete(int index) { Remove(items_.at(index)); }

void TMenuItem::Clear() {
    while (!items_.empty()) {
        TMenuItem* item = items_.back();
        Remove(item);
        if (!item->Owner()) delete item;
    }
}

int TMenuItem::IndexOf(TMenuItem* item) const {
    auto at = std::find(items_.begin(), items_.end(), item);
    return at == items_.end() ? -1 : static_cast<int>(at - items_.begin());
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), root_(new TMenuItem(this)) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int x, int y) {
    if (OnPopup) OnPopup(this);
    Menu()->popup(QPoint(x, y));
}
