/*
 * Puts labels, edits, memos, combo and list boxes, buttons and group boxes on Qt widgets, each
 * kept in widget_ and cast back to the type its constructor made. The user's actions arrive as Qt
 * signals, whose handlers run inside Guarded. Setters of an edit's or memo's text, a check or a
 * choice block those signals and, where a handler is due, run it themselves unless Quiet(). Combo
 * and list box hold their lines in items_, whose callbacks repeat each change on the widget, so
 * lines are changed there and not on the widget. A combo box's style may wait until loading ends.
 */
#include "platform/vcl/StdCtrls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "platform/text/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/QtText.h"

using qlk::vcl::Q;
using qlk::vcl::S;

namespace {

// A combo box that tells when its list opens and closes. A drop-down handler that closes the
// list keeps it from opening at all; the close-up follows as for a list that was shown.
class DropDownCombo : public QComboBox {
public:
    std::function<void()> dropped, closed;
    // `dropping` holds only while `dropped` runs; in that time SetDroppedDown(false) sets
    // `keepShut`, which showPopup reads once the handler is back.
    bool dropping = false, keepShut = false;
    void showPopup() override {
        dropping = true;
        // Cleared before the handler, so a refusal of an earlier opening does not shut this one.
        keepShut = false;
        if (dropped) dropped();
        dropping = false;
        if (keepShut) {
            if (closed) closed();
            return;
        }
        QComboBox::showPopup();
    }
    // Qt also hides the list when the box itself is hidden: only a list that was shown closes up.
    void hidePopup() override {
        // Asked before the base call, which hides the view. A second hide in a row finds nothing
        // visible and tells no one.
        const bool shown = view()->isVisible();
        QComboBox::hidePopup();
        if (shown && closed) closed();
    }
};

// The size a label's text takes, laid out once per caption, font and wrapping width: windows are
// built with the same captions again and again, and the layout is most of what a label costs.
// A wrapping label (wrapWidth >= 0) keeps that width. Held for the UI thread alone.
QSize TextSize(QLabel& label, int wrapWidth) {
    constexpr qsizetype kMostSizes = 8192;  // captions that count up cannot grow it for ever
    static QHash<QString, QSize> sizes;
    label.ensurePolished();  // polishing may give the label another font
    // Keeps the parts of the key apart: without it margin 1 with indent 12 and margin 11 with
    // indent 2 would both read "112" and share a size.
    const QChar cut(0x1F);
    QString key = label.text();
    key += cut;
    key += label.font().key();
    key += cut;
    for (int value : {static_cast<int>(label.alignment()), label.margin(), label.indent(), wrapWidth}) {
        key += QString::number(value);
        key += cut;
    }
    if (const auto found = sizes.constFind(key); found != sizes.cend()) return *found;
    // A full table is emptied as a whole; sizes still in use are simply laid out again when next
    // asked for.
    if (sizes.size() >= kMostSizes) sizes.clear();
    // A width of -1 stands for no wrapping and takes the label's own hint. As it is part of the
    // key, a wrapped and an unwrapped size of the same caption never mix.
    const QSize size = wrapWidth >= 0 ? QSize(wrapWidth, label.heightForWidth(wrapWidth)) : label.sizeHint();
    sizes.insert(key, size);
    return size;
}

QStringList QtStrings(const std::vector<std::string>& items) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const auto& item : items) list.append(Q(item));
    return list;
}

}  // namespace

// ---- TLabel

TLabel::TLabel(TComponent* owner) : TControl(owner, new QLabel) {
    // Otherwise Qt guesses the format, and a caption that looks like markup would be rendered
    // instead of shown as written.
    label()->setTextFormat(Qt::PlainText);
    SetBounds(0, 0, 65, 17);
    ApplyAlignment();
}

QLabel* TLabel::label() const { return static_cast<QLabel*>(widget_.data()); }

std::string TLabel::Caption() const { return S(label()->text()); }

void TLabel::SetCaption(const std::string& caption) {
    label()->setText(Q(caption));
    FitText();
}

void TLabel::SetAutoSize(bool on) {
    autoSize_ = on;
    FitText();
}

void TLabel::SetWordWrap(bool on) {
    wordWrap_ = on;
    // Set before the fit, because the height for a given width depends on whether the label wraps.
    label()->setWordWrap(on);
    FitText();
}

void TLabel::SetAlignment(TAlignment a) {
    alignment_ = a;
    ApplyAlignment();
}

void TLabel::SetLayout(TTextLayout l) {
    layout_ = l;
    ApplyAlignment();
}

void TLabel::SetTransparent(bool on) {
    transparent_ = on;
    widget_->setAutoFillBackground(!on);
}

void TLabel::ApplyAlignment() {
    // Any value other than centre or right falls to the left, and below any other than centre or
    // bottom to the top.
    Qt::Alignment h = alignment_ == taCenter         ? Qt::AlignHCenter
                      : alignment_ == taRightJustify ? Qt::AlignRight
                                                     : Qt::AlignLeft;
    Qt::Alignment v = layout_ == tlCenter ? Qt::AlignVCenter : layout_ == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    label()->setAlignment(h | v);
}

void TLabel::ApplyFont() {
    // The base goes first, so that the text is measured afterwards with whatever font the label
    // then has.
    TControl::ApplyFont();
    FitText();
}

// An auto-sized label takes the size of its text; a wrapping one keeps its width.
void TLabel::FitText() {
    // With auto-size off the bounds stay as they are, so switching it off keeps the last fitted
    // size.
    if (!autoSize_) return;
    const QSize size = TextSize(*label(), wordWrap_ ? Width() : -1);
    SetBounds(Left(), Top(), size.width(), size.height());
}

// ---- TEdit

TEdit::TEdit(TComponent* owner) : TWinControl(owner, new QLineEdit) {
    SetBounds(0, 0, 121, 21);
    // textEdited comes only from the user's editing, never from setText, so a text set by the
    // program reaches OnChange through SetText alone. With the widget as context, the connection
    // ends when the widget does.
    QObject::connect(edit(), &QLineEdit::textEdited, Widget(), [this] {
        Guarded([this] {
            if (OnChange) OnChange(this);
        });
    });
}

QLineEdit* TEdit::edit() const { return static_cast<QLineEdit*>(widget_.data()); }

std::string TEdit::Text() const { return S(edit()->text()); }

// A text the program puts in shows from its start, with nothing selected (a long order number
// or time is read from the left). The same text again is no change: the user's cursor stays and
// no handler runs.
void TEdit::SetText(const std::string& text) {
    const QString value = Q(text);
    if (value == edit()->text()) return;
    {
        QSignalBlocker block(edit());
        edit()->setText(value);
        edit()->setCursorPosition(0);
    }
    // Runs after the blocker's scope has ended, so the handler finds an edit that sends its
    // signals again and already holds the new text.
    if (OnChange && !Quiet()) OnChange(this);
}

void TEdit::SetPasswordChar(char c) {
    passwordChar_ = c;
    // Only whether `c` is zero matters for the display; the sign that hides the text is Qt's own
    // choice.
    edit()->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

// 32767 is Qt's own default limit and stands for "no limit" here: a SetMaxLength of 0 or less
// stores it, and MaxLength gives it back as 0.
int TEdit::MaxLength() const { return edit()->maxLength() == 32767 ? 0 : edit()->maxLength(); }
void TEdit::SetMaxLength(int n) { edit()->setMaxLength(n > 0 ? n : 32767); }
bool TEdit::ReadOnly() const { return edit()->isReadOnly(); }
void TEdit::SetReadOnly(bool on) { edit()->setReadOnly(on); }
void TEdit::SelectAll() { edit()->selectAll(); }
void TEdit::CopyToClipboard() {
    QApplication::clipboard()->setText(edit()->hasSelectedText() ? edit()->selectedText() : QString());
}

void TEdit::CutToClipboard() {
    CopyToClipboard();
    // Read before SetText, which drops the selection and moves the cursor to 0. With "cd" selected
    // in "abcdef", start is 2, the text becomes "abef" and the cursor goes back to 2. Going
    // through SetText also runs OnChange.
    const int start = SelStart();
    SetText(S(edit()->text().remove(start, edit()->selectedText().size())));
    edit()->setCursorPosition(start);
}

void TEdit::PasteFromClipboard() {
    QString text = edit()->text();
    const int start = SelStart();
    const QString pasted = QApplication::clipboard()->text();
    // Replaces the selection, or inserts at the cursor when its size is 0. "XYZ" pasted over "cd"
    // in "abcdef" gives "abXYZef", and the cursor goes to 2 + 3 = 5, behind the pasted text.
    text.replace(start, edit()->selectedText().size(), pasted);
    SetText(S(text));
    edit()->setCursorPosition(start + static_cast<int>(pasted.size()));
}

// selectionStart is -1 when nothing is selected, so the cursor's place stands in for it.
int TEdit::SelStart() const { return edit()->hasSelectedText() ? edit()->selectionStart() : edit()->cursorPosition(); }
void TEdit::SetSelStart(int pos) { edit()->setCursorPosition(pos); }
int TEdit::SelLength() const { return static_cast<int>(edit()->selectedText().size()); }
// Selects from where the cursor is, so SetSelStart has to come first; called afterwards, it would
// drop the selection again.
void TEdit::SetSelLength(int n) { edit()->setSelection(edit()->cursorPosition(), n); }
std::string TEdit::SelText() const { return S(edit()->selectedText()); }

// ---- TMemo

class TMemo::MemoLines : public TStrings {
public:
    // Holds no lines of its own: each read splits the memo's current text, and each change writes
    // the whole text back through SetText, which runs OnChange once at most. The memo owns this
    // object, so the bare pointer stays good for as long as it is used.
    explicit MemoLines(TMemo* memo) : memo_(memo) {}
    // Splits the whole text for one number, as Strings does for one line; a loop over a long memo
    // is cheaper on a copy.
    int Count() const override { return static_cast<int>(Split().size()); }
    std::string Strings(int index) const override {
        auto lines = Split();
        if (index < 0 || index >= static_cast<int>(lines.size())) ThrowListIndexError(index);
        return lines[index];
    }
    void SetStrings(int index, const std::string& value) override {
        auto lines = Split();
        if (index < 0 || index >= static_cast<int>(lines.size())) ThrowListIndexError(index);
        lines[index] = value;
        Join(lines);
    }
    void Insert(int index, const std::string& value) override {
        auto lines = Split();
        // Unlike the other calls, an index equal to the count is allowed and appends: with 3
        // lines, 3 is valid and 4 is not.
        if (index < 0 || index > static_cast<int>(lines.size())) ThrowListIndexError(index);
        lines.insert(lines.begin() + index, value);
        Join(lines);
    }
    void Delete(int index) override {
        auto lines = Split();
        if (index < 0 || index >= static_cast<int>(lines.size())) ThrowListIndexError(index);
        lines.erase(lines.begin() + index);
        Join(lines);
    }
    void Clear() override { memo_->SetText(""); }

private:
    std::vector<std::string> Split() const {
        TStringList list;
        list.SetText(memo_->Text());
        return list.ToVector();
    }
    void Join(const std::vector<std::string>& lines) {
        std::string text;
        // The break goes between lines and not after the last: "a" and "b" give "a\r\nb".
        for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
        memo_->SetText(text);
    }
    TMemo* memo_;
};

TMemo::TMemo(TComponent* owner) : TWinControl(owner, new QPlainTextEdit), lines_(std::make_unique<MemoLines>(this)) {
    SetBounds(0, 0, 185, 89);
    // Both bars stay off until SetScrollBars asks for them.
    memo()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // In a Qt scroll area the mouse events go to the viewport and not to the widget around it.
    Watch(memo()->viewport());
    // Unlike an edit's textEdited, textChanged also comes when the program changes the text.
    // SetText therefore blocks it and calls OnChange itself, or the handler would run twice.
    QObject::connect(memo(), &QPlainTextEdit::textChanged, Widget(), [this] {
        Guarded([this] {
            if (OnChange) OnChange(this);
        });
    });
}

// Defined here because destroying the unique_ptr needs MemoLines as a complete type, which it is
// only in this file.
TMemo::~TMemo() = default;

TStrings* TMemo::Lines() { return lines_.get(); }

QPlainTextEdit* TMemo::memo() const { return static_cast<QPlainTextEdit*>(widget_.data()); }

// Qt separates lines with "\n" alone, while callers get "\r\n"; SetText turns it back.
std::string TMemo::Text() const { return StringReplace(S(memo()->toPlainText()), "\n", "\r\n"); }

void TMemo::SetText(const std::string& text) {
    // The pairs go first: replacing "\r" first would make two breaks of each "\r\n", and "a\r\nb"
    // would gain an empty line. The comparison below needs this form too, since toPlainText has
    // only "\n".
    const QString plain = Q(StringReplace(StringReplace(text, "\r\n", "\n"), "\r", "\n"));
    if (plain == memo()->toPlainText()) return;
    {
        QSignalBlocker block(memo());
        memo()->setPlainText(plain);
    }
    if (OnChange && !Quiet()) OnChange(this);
}

void TMemo::SelectAll() { memo()->selectAll(); }
void TMemo::CopyToClipboard() { memo()->copy(); }

void TMemo::PasteFromClipboard() {
    QTextCursor cursor = memo()->textCursor();
    // The cursor is a copy, but it edits the memo's document: a selection is replaced, and
    // textChanged then runs OnChange.
    cursor.insertText(QApplication::clipboard()->text());
}

bool TMemo::ReadOnly() const { return memo()->isReadOnly(); }
void TMemo::SetReadOnly(bool on) { memo()->setReadOnly(on); }

void TMemo::SetScrollBars(TScrollStyle s) {
    scrollBars_ = s;
    memo()->setHorizontalScrollBarPolicy(s == ssHorizontal || s == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                          : Qt::ScrollBarAlwaysOff);
    memo()->setVerticalScrollBarPolicy(s == ssVertical || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetWordWrap(bool on) {
    wordWrap_ = on;
    memo()->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// ---- TComboBox

TComboBox::TComboBox(TComponent* owner)
    : TWinControl(owner, new DropDownCombo),
      items_({.inserted =
                  [this](int i, const std::string& s) {
                      // Indexes in items_ and in the Qt box must stay equal, as ItemIndex and
                      // SetText use one for the other. These callbacks may call combo() because
                      // the base, and with it the widget, is built before items_.
                      QSignalBlocker b(combo());
                      combo()->insertItem(i, Q(s));
                  },
              .deleted =
                  [this](int i) {
                      QSignalBlocker b(combo());
                      combo()->removeItem(i);
                  },
              .changed =
                  [this](int i, const std::string& s) {
                      QSignalBlocker b(combo());
                      combo()->setItemText(i, Q(s));
                  },
              .cleared =
                  [this] {
                      QSignalBlocker b(combo());
                      combo()->clear();
                  },
              .refilled =
                  [this] {
                      QSignalBlocker b(combo());
                      combo()->clear();
                      // Puts the whole list in with one call rather than an insertion for each
                      // line.
                      combo()->addItems(QtStrings(items_.Items()));
                  }}) {
    SetBounds(0, 0, 145, 21);
    auto* box = static_cast<DropDownCombo*>(combo());
    box->setMaxVisibleItems(8);
    // Called straight from showPopup before the list is seen, so OnDropDown can still fill the
    // items or keep the list shut.
    box->dropped = [this] {
        Guarded([this] {
            if (OnDropDown) OnDropDown(this);
        });
    };
    // Qt hides the list before it takes the choice over: the handler runs once it has.
    box->closed = [this, box] {
        // With the box as context, a queued call is dropped if the box is destroyed before it
        // runs.
        QMetaObject::invokeMethod(
            box,
            [this] {
                Guarded([this] {
                    if (OnCloseUp) OnCloseUp(this);
                });
            },
            Qt::QueuedConnection);
    };
    // activated is sent only for a choice the user makes, also when it is the item already
    // current; setCurrentIndex does not send it.
    QObject::connect(box, QOverload<int>::of(&QComboBox::activated), Widget(), [this](int) { UserSelected(); });
    if (!DeferUntilLoaded()) ApplyStyle();
}

QComboBox* TComboBox::combo() const { return static_cast<QComboBox*>(widget_.data()); }

void TComboBox::SetStyle(TComboBoxStyle style) {
    style_ = style;
    // While loading is pending only the value is kept; Loaded applies it.
    if (!LoadPending()) ApplyStyle();
}

void TComboBox::Loaded() { ApplyStyle(); }

// Until the style is applied the box is a plain list whose text is its current item's, as the
// line edit's would be: only what sets the edit text or works on it needs the style first.
void TComboBox::ApplyStyleForEditing() {
    // A plain list has no line edit to wait for, so its loading need not be brought forward.
    if (LoadPending() && style_ != csDropDownList) LoadNow();
}

void TComboBox::ApplyStyle() {
    QSignalBlocker block(combo());
    const bool editable = style_ != csDropDownList;
    // Going on without a change would connect the same line edit a second time and run OnChange
    // twice for each key.
    if (editable == combo()->isEditable()) return;
    combo()->setEditable(editable);
    if (editable) {
        // By default Return would add the typed text to the Qt list, which would then hold a line
        // that items_ lacks.
        combo()->setInsertPolicy(QComboBox::NoInsert);
        combo()->setCompleter(nullptr);
        // setEditable(true) makes a new line edit, so watching, connecting and the length limit
        // are all done anew each time.
        Watch(combo()->lineEdit());
        QObject::connect(combo()->lineEdit(), &QLineEdit::textEdited, Widget(), [this] {
            Guarded([this] {
                if (OnChange) OnChange(this);
            });
        });
        SetMaxLength(maxLength_);
    }
}

// A choice from the list runs OnSelect when there is one, otherwise OnChange.
void TComboBox::UserSelected() {
    Guarded([this] {
        if (OnSelect)
            OnSelect(this);
        else if (OnChange)
            OnChange(this);
    });
}

int TComboBox::ItemIndex() const {
    const int index = combo()->currentIndex();
    if (index < 0 || !combo()->isEditable()) return index;
    // Qt keeps the current index while the user types. With "Red" chosen at 0 and then cut to
    // "Re", Qt still says 0, but the text is no longer that item's and the answer is -1.
    return combo()->itemText(index) == combo()->currentText() ? index : -1;
}

void TComboBox::SetItemIndex(int index) {
    QSignalBlocker block(combo());
    // An index outside the list means no choice: with 3 items, 3 and -5 both become -1, which also
    // empties the edit text. No handler runs.
    if (index < -1 || index >= items_.Count()) index = -1;
    combo()->setCurrentIndex(index);
    if (index < 0 && combo()->isEditable()) combo()->setEditText({});
}

std::string TComboBox::Text() const { return S(combo()->currentText()); }

void TComboBox::SetText(const std::string& text) {
    ApplyStyleForEditing();
    if (Q(text) == combo()->currentText()) return;
    QSignalBlocker block(combo());
    const int index = items_.IndexOf(text);
    if (combo()->isEditable()) {
        // The index goes first, since changing it writes that item's text into the line edit. A
        // text not in the list gives -1 and is still shown as typed; a plain list, below, keeps
        // its present item then.
        combo()->setCurrentIndex(index);
        combo()->setEditText(Q(text));
    } else if (index >= 0) {
        combo()->setCurrentIndex(index);
    }
}

int TComboBox::DropDownCount() const { return combo()->maxVisibleItems(); }
void TComboBox::SetDropDownCount(int n) { combo()->setMaxVisibleItems(n); }
bool TComboBox::DroppedDown() const { return combo()->view()->isVisible(); }

void TComboBox::SetDroppedDown(bool down) {
    ApplyStyleForEditing();
    auto* box = static_cast<DropDownCombo*>(combo());
    // During the drop-down handler the list is not open yet and there is nothing to hide, so the
    // wish is noted for showPopup to honour.
    if (!down && box->dropping) {
        box->keepShut = true;
        return;
    }
    if (down)
        combo()->showPopup();
    else
        combo()->hidePopup();
}

void TComboBox::SetMaxLength(int n) {
    // Kept because a plain list has no line edit to take the limit; ApplyStyle hands it over once
    // there is one.
    maxLength_ = n;
    if (combo()->lineEdit()) combo()->lineEdit()->setMaxLength(n > 0 ? n : 32767);
}

void TComboBox::Clear() {
    items_.Clear();
    // Takes away the edit's text as well, which need not have been one of the items.
    SetItemIndex(-1);
}

void TComboBox::SelectAll() {
    ApplyStyleForEditing();
    if (combo()->lineEdit()) combo()->lineEdit()->selectAll();
}

// ---- check and radio buttons

TButtonControl::TButtonControl(TComponent* owner, QAbstractButton* button) : TWinControl(owner, button) {
    // clicked is not sent by setChecked, so a state set by the program does not come in here as a
    // user's click.
    QObject::connect(button, &QAbstractButton::clicked, Widget(), [this] { Guarded([this] { UserClicked(); }); });
}

QAbstractButton* TButtonControl::button() const { return static_cast<QAbstractButton*>(widget_.data()); }

std::string TButtonControl::Caption() const { return S(button()->text()); }
void TButtonControl::SetCaption(const std::string& caption) { button()->setText(Q(caption)); }
bool TButtonControl::Checked() const { return button()->isChecked(); }

void TButtonControl::SetChecked(bool checked) {
    if (checked == Checked()) return;
    {
        QSignalBlocker block(button());
        button()->setChecked(checked);
    }
    // A change made by the program counts as a click too, but only a real change: setting the
    // present state returns above.
    if (!Quiet()) Click();
}

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner, new QCheckBox) { SetBounds(0, 0, 97, 17); }

// Exclusivity is ours, not Qt's: siblings are the radio buttons with the same parent control.
TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner, new QRadioButton) {
    // Without it each click toggles the button, which UserClicked relies on to tell the state
    // before the click.
    button()->setAutoExclusive(false);
    SetBounds(0, 0, 113, 17);
}

void TRadioButton::SetChecked(bool checked) {
    // The others are cleared first, so when Click runs this is the only one checked in its parent.
    if (checked) UncheckSiblings();
    TButtonControl::SetChecked(checked);
}

void TRadioButton::UserClicked() {
    // Qt has toggled the button already; a click on a checked one leaves it checked, silently.
    const bool wasChecked = !Checked();
    {
        // Puts back the state from before the click. An unchecked button then goes through
        // SetChecked as a true change, clearing its siblings and running Click; left checked, it
        // would be taken for no change.
        QSignalBlocker block(button());
        button()->setChecked(wasChecked);
    }
    if (!wasChecked) SetChecked(true);
}

void TRadioButton::UncheckSiblings() {
    if (!Parent()) return;
    for (int i = 0; i < Parent()->ControlCount(); ++i)
        if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); other && other != this) {
            // Siblings go off without their Click: moving from one button to another runs only the
            // newly checked one's.
            QSignalBlocker block(other->button());
            other->button()->setChecked(false);
        }
}

// ---- TGroupBox

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner, new QGroupBox) { SetBounds(0, 0, 185, 105); }

std::string TGroupBox::Caption() const { return S(static_cast<QGroupBox*>(widget_.data())->title()); }
void TGroupBox::SetCaption(const std::string& caption) {
    static_cast<QGroupBox*>(widget_.data())->setTitle(Q(caption));
}

// ---- TListBox

TListBox::TListBox(TComponent* owner)
    : TWinControl(owner, new QListWidget),
      items_({.inserted =
                  [this](int i, const std::string& s) {
                      QSignalBlocker b(list());
                      list()->insertItem(i, Q(s));
                  },
              .deleted =
                  [this](int i) {
                      // Removing a selected line changes the selection, which would otherwise run
                      // Click as if the user had chosen.
                      QSignalBlocker b(list());
                      // takeItem hands the item over to the caller, so it has to be deleted here.
                      delete list()->takeItem(i);
                  },
              .changed = [this](int i, const std::string& s) { list()->item(i)->setText(Q(s)); },
              .cleared =
                  [this] {
                      QSignalBlocker b(list());
                      list()->clear();
                  },
              .refilled =
                  [this] {
                      QSignalBlocker b(list());
                      list()->clear();
                      list()->addItems(QtStrings(items_.Items()));
                  }}) {
    SetBounds(0, 0, 121, 97);
    Watch(list()->viewport());
    // Blocked in SetItemIndex and SetSelected, so a selection made through them does not run
    // Click.
    QObject::connect(list(), &QListWidget::itemSelectionChanged, Widget(), [this] { Guarded([this] { Click(); }); });
}

QListWidget* TListBox::list() const { return static_cast<QListWidget*>(widget_.data()); }

int TListBox::ItemIndex() const { return list()->currentRow(); }

void TListBox::SetItemIndex(int index) {
    QSignalBlocker block(list());
    list()->setCurrentRow(index);
}

void TListBox::SetMultiSelect(bool on) {
    multiSelect_ = on;
    list()->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// item() is null for an index outside the list, which counts as not selected; SetSelected ignores
// such an index.
bool TListBox::Selected(int index) const { return list()->item(index) && list()->item(index)->isSelected(); }

void TListBox::SetSelected(int index, bool on) {
    QSignalBlocker block(list());
    if (auto* item = list()->item(index)) item->setSelected(on);
}

int TListBox::SelCount() const { return static_cast<int>(list()->selectedItems().size()); }

// The line under the view's top left corner; an empty list has none there and gives -1.
int TListBox::TopIndex() const { return list()->indexAt(QPoint(1, 1)).row(); }

// ---- TButton

TButton::TButton(TComponent* owner) : TButtonControl(owner, new QPushButton) {
    SetBounds(0, 0, 75, 25);
    // In a dialog Qt would otherwise make a button the default once it has the focus; only
    // SetDefault shall decide that.
    static_cast<QPushButton*>(button())->setAutoDefault(false);
}

void TButton::SetDefault(bool on) {
    default_ = on;
    static_cast<QPushButton*>(button())->setDefault(on);
}

void TButton::Click() {
    // The form gets its result before the base's Click, so whatever runs there sees it and can
    // still change it. 0 means the button sets none.
    if (modalResult_ != 0)
        if (TCustomForm* form = ParentForm()) form->SetModalResult(modalResult_);
    TButtonControl::Click();
}
