// An auto-sized label takes the size of its text, however often a caption, font or wrapping
// width it had before comes again.
#include <QLabel>

#include <functional>

#include "FormFixture.h"

namespace {

using LabelSize = FormFixture;

// The size Qt gives the label's text on a new label that remembers nothing.
QSize FreshSize(TLabel& label) {
    // Text, font, alignment and wrapping are read back from the live widget, so the reference is
    // measured with the values Qt itself holds, not with those the test passed in.
    const auto& shown = static_cast<const QLabel&>(*label.Widget());
    QLabel fresh;
    fresh.setTextFormat(Qt::PlainText);
    fresh.setFont(shown.font());
    fresh.setAlignment(shown.alignment());
    fresh.setWordWrap(shown.wordWrap());
    fresh.setText(shown.text());
    // A wrapping label keeps the width it was given and just its height follows the text;
    // otherwise both come from the text. At width 90 the expected size is 90 by whatever height
    // the lines need there.
    return shown.wordWrap() ? QSize(label.Width(), fresh.heightForWidth(label.Width())) : fresh.sizeHint();
}

// The steps run in order on the same two labels and build on each other. Both labels are checked
// after each step, so a change on one that disturbs the other shows up too.
TEST_F(LabelSize, FollowsEveryChangeOfCaptionFontAndWrappingWidth) {
    auto* first = Make<TLabel>();
    auto* second = Make<TLabel>();
    const std::string wrapped = "寄件人的地址很长很长，要分成几行才能放得下";
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"a caption", [&] { first->SetCaption("收件人："); }},
        {"the same caption on another label", [&] { second->SetCaption("收件人："); }},
        {"a longer caption", [&] { first->SetCaption("收件人姓名和电话："); }},
        {"the first caption again", [&] { first->SetCaption("收件人："); }},
        {"a larger font", [&] { first->Font()->SetSize(20); }},
        {"bold", [&] { first->Font()->SetStyle(fsBold); }},
        {"the larger bold caption on the other label",
         [&] {
             // The first label already has this caption at size 20 in bold, so an equal text and
             // font now comes up on a different label.
             second->Font()->SetSize(20);
             second->Font()->SetStyle(fsBold);
         }},
        {"centred", [&] { first->SetAlignment(taCenter); }},
        {"wrapping",
         [&] {
             second->SetCaption(wrapped);
             second->SetWidth(90);
             second->SetWordWrap(true);
         }},
        {"the same text at a narrower width",
         [&] {
             second->SetWidth(50);
             second->SetCaption(wrapped);
         }},
        {"the wider width again",
         [&] {
             // The same text was last measured at width 50, so the height must go back to the one
             // for 90.
             second->SetWidth(90);
             second->SetCaption(wrapped);
         }},
        {"no longer wrapping", [&] { second->SetWordWrap(false); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        for (TLabel* label : {first, second}) {
            // This concerns the second label in the first step, before it has any caption.
            if (label->Caption().empty()) continue;  // keeps the size it was made with
            const QSize expected = FreshSize(*label);
            EXPECT_EQ(label->Width(), expected.width()) << label->Caption();
            EXPECT_EQ(label->Height(), expected.height()) << label->Caption();
        }
    }
}

}  // namespace
