#pragma once
// How far a scroll box's content is scrolled down; 0 shows its top. How high a box is that shows
// a given height of its content, and how far one click on an arrow scrolls.
#include "platform/vcl/Forms.h"

int VertScrollPosition(const TScrollBox& box);
void SetVertScrollPosition(TScrollBox& box, int position);

// The height of `box`, its frame included, at which it shows `viewHeight` of its content.
int BoxHeightForView(const TScrollBox& box, int viewHeight);
void SetVertScrollStep(TScrollBox& box, int step);
