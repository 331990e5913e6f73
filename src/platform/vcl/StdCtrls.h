/*
 * Wraps Qt widgets in controls with VCL-style properties, so form code deals in captions, items
 * and notify events and not in Qt classes. TLabel sits directly on TControl and the other controls
 * on TWinControl, with check boxes, radio buttons and push buttons sharing TButtonControl. Some
 * properties are kept in a field here, others have no field in their class. Combo and list boxes
 * hold their entries in an ItemList member that Items() lends out, so edits through that pointer
 * and calls such as SetSorted() reach the same object. Events are public members that a form
 * assigns.
 */
#pragma once
// Labels, edit boxes, memos, combo boxes, check and radio buttons, group boxes, list boxes
// and push buttons.
#include "platform/vcl/Controls.h"
#include "platform/vcl/ItemList.h"

// Names are enough here because this header uses these classes only through pointers; a source
// file that calls into a widget must include its Qt header itself.
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QComboBox;
class QCheckBox;
class QRadioButton;
class QListWidget;
class QAbstractButton;

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);
    std::string Caption() const override;
    void SetCaption(const std::string& caption) override;
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout l);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);

protected:
    bool ClicksOnRelease() const override { return true; }
    void ApplyFont() override;

private:
    QLabel* label() const;
    void FitText();
    void ApplyAlignment();
    // The getters report these fields without asking the QLabel, so the starting values have to
    // agree with how the constructor sets up the widget.
    bool autoSize_ = true;
    bool wordWrap_ = false;
    bool transparent_ = true;
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);
    std::string Text() const;
    // A different text fires OnChange, as a change by the user does; the same text changes nothing.
    void SetText(const std::string& text);
    // Caption and text are one value for an edit box: code that sets a caption through the base
    // class changes the text, and a different text fires OnChange.
    std::string Caption() const override { return Text(); }
    void SetCaption(const std::string& c) override { SetText(c); }
    char PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char c);
    int MaxLength() const;
    void SetMaxLength(int n);
    bool ReadOnly() const;
    void SetReadOnly(bool on);
    // Goes through SetText, so clearing a filled box fires OnChange and clearing an empty one does
    // not.
    void Clear() { SetText(""); }
    void SelectAll();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    int SelStart() const;
    void SetSelStart(int pos);
    int SelLength() const;
    void SetSelLength(int n);
    std::string SelText() const;

    TNotifyEvent OnChange;

private:
    QLineEdit* edit() const;
    // The one setting this class stores itself; the length limit, the read-only state and the
    // selection have no field here.
    char passwordChar_ = 0;
};

class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* owner);
    // Must be defined where MemoLines is complete: the class is only declared below, and
    // unique_ptr cannot delete an incomplete type.
    ~TMemo() override;
    // Lines joined by CR LF.
    std::string Text() const;
    // As TEdit's: OnChange only for a different text.
    void SetText(const std::string& text);
    TStrings* Lines();
    void Clear() { SetText(""); }
    void SelectAll();
    void CopyToClipboard();
    void PasteFromClipboard();
    bool ReadOnly() const;
    void SetReadOnly(bool on);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle s);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n) { maxLength_ = n; }

    TNotifyEvent OnChange;

private:
    class MemoLines;
    QPlainTextEdit* memo() const;
    std::unique_ptr<MemoLines> lines_;
    TScrollStyle scrollBars_ = ssNone;
    bool wordWrap_ = true;
    int maxLength_ = 0;
};

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner);
    // Lends the box's own list. The box keeps ownership, so a caller must neither delete the
    // pointer nor use it after the box is gone.
    TStrings* Items() { return &items_; }
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle style);
    // Setting these in code fires no event.
    int ItemIndex() const;
    void SetItemIndex(int index);
    std::string Text() const;
    void SetText(const std::string& text);
    std::string Caption() const override { return Text(); }
    // Sorting belongs to the list and not to the box, so there is no second flag here that could
    // disagree with it.
    bool Sorted() const { return items_.Sorted(); }
    void SetSorted(bool on) { items_.SetSorted(on); }
    int DropDownCount() const;
    void SetDropDownCount(int n);
    bool DroppedDown() const;
    void SetDroppedDown(bool down);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n);
    void Clear();
    void SelectAll();

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnCloseUp;
    TNotifyEvent OnDropDown;

protected:
    void Loaded() override;

private:
    QComboBox* combo() const;
    void UserSelected();
    // Qt's editable box costs a line edit and a completer: a box built as a drop-down list gets
    // neither, as its style is applied once the form's build is over.
    void ApplyStyle();
    void ApplyStyleForEditing();
    qlk::vcl::ItemList items_;
    TComboBoxStyle style_ = csDropDown;
    int maxLength_ = 0;
};

// Check and radio buttons share the Checked rule: a change in code fires OnClick.
class TButtonControl : public TWinControl {
public:
    // The derived class supplies the concrete Qt button; the shared code sees it only as a
    // QAbstractButton, so caption and checked handling exist once.
    TButtonControl(TComponent* owner, QAbstractButton* button);
    std::string Caption() const override;
    void SetCaption(const std::string& caption) override;
    bool Checked() const;
    // Virtual so that the radio button can add its group rule. TCheckBox::SetState also comes
    // through here.
    virtual void SetChecked(bool checked);

protected:
    QAbstractButton* button() const;
    // A press by the user.
    virtual void UserClicked() { Click(); }
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TButtonControl {
public:
    explicit TCheckBox(TComponent* owner);
    // Derived from Checked(), so it yields only two of the three states. SetState(cbGrayed)
    // compares unequal to cbChecked and therefore unchecks the box.
    TCheckBoxState State() const { return Checked() ? cbChecked : cbUnchecked; }
    void SetState(TCheckBoxState s) { SetChecked(s == cbChecked); }
    TAlignment Alignment() const { return taRightJustify; }
};

// Checking one unchecks the radio buttons beside it on the same parent.
class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(TComponent* owner);
    // A radio button is switched on by code through here or by the user through UserClicked. The
    // group rule has to hold on both routes, so both are overridden; a new route must keep it too.
    void SetChecked(bool checked) override;

protected:
    void UserClicked() override;

private:
    void UncheckSiblings();
};

// Radio buttons group by parent, so those placed on a group box form a set separate from the ones
// outside it.
class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* owner);
    std::string Caption() const override;
    void SetCaption(const std::string& caption) override;
};

class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* owner);
    TStrings* Items() { return &items_; }
    int ItemIndex() const;
    void SetItemIndex(int index);  // fires no event
    int Count() const { return items_.Count(); }
    bool Sorted() const { return items_.Sorted(); }
    void SetSorted(bool on) { items_.SetSorted(on); }
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool on);
    bool Selected(int index) const;
    void SetSelected(int index, bool on);
    int SelCount() const;
    int TopIndex() const;
    // Empties the same object that Items() returns, so a pointer obtained earlier stays usable and
    // sees an empty list.
    void Clear() { items_.Clear(); }

private:
    QListWidget* list() const;
    qlk::vcl::ItemList items_;
    bool multiSelect_ = false;
};

class TButton : public TButtonControl {
public:
    explicit TButton(TComponent* owner);
    // A click sets the form's modal result to this.
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int r) { modalResult_ = r; }
    bool Default() const { return default_; }
    void SetDefault(bool on);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool on) { cancel_ = on; }
    // The base's UserClicked calls the virtual Click(), so a press by the user and a call from
    // code both arrive in this override.
    void Click() override;

private:
    int modalResult_ = 0;
    bool default_ = false;
    bool cancel_ = false;
};
