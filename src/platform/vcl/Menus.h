#pragma once
// Pop-up menus and their items.
#include <memory>
#include <string>
#include <vector>

#include "platform/text/Classes.h"
#include "platform/vcl/Controls.h"

class QAction;
class QMenu;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    QAction* Action() const { return action_; }
    // "-" makes a separator.
    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Visible() const;
    void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Checked() const;
    void SetChecked(bool checked);
    void SetName(const std::string& name) override;

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(index); }
    TMenuItem* Parent() const { return parent_; }
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    void Delete(int index);
    void Clear();
    int IndexOf(TMenuItem* item) const;
    // The menu that shows this item's children; created on first use.
    QMenu* SubMenu();
    void Click();

    TNotifyEvent OnClick;

private:
    QAction* action_;
    std::unique_ptr<QMenu> subMenu_;
    std::string caption_;
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;
    TMenuItem* Items() { return root_; }
    // Shows the menu at a screen point and returns at once.
    void Popup(int x, int y);
    QMenu* Menu() { return root_->SubMenu(); }
    TComponent* PopupComponent() const { return popupComponent_; }
    void SetPopupComponent(TComponent* c) { popupComponent_ = c; }

    TNotifyEvent OnPopup;

private:
    TMenuItem* root_;
    TComponent* popupComponent_ = nullptr;
};

using TMainMenu = TPopupMenu;
