/*
 * Reads and sets a scroll box's vertical bar through the QScrollArea that its widget is cast to,
 * unchecked.
 */
#include "platform/vcl/ScrollPosition.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {

QScrollBar* VerticalBar(const TScrollBox& box) { return static_cast<QScrollArea*>(box.Widget())->verticalScrollBar(); }

}  // namespace

int VertScrollPosition(const TScrollBox& box) { return VerticalBar(box)->value(); }

void SetVertScrollPosition(TScrollBox& box, int position) { VerticalBar(box)->setValue(position); }

// The frame takes room above and below: a view of 100 with a frame of 1 needs 102.
int BoxHeightForView(const TScrollBox& box, int viewHeight) {
    return viewHeight + 2 * static_cast<QScrollArea*>(box.Widget())->frameWidth();
}

void SetVertScrollStep(TScrollBox& box, int step) { VerticalBar(box)->setSingleStep(step); }
