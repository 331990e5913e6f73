#pragma once
// How far a scroll box's content is scrolled down; 0 shows its top.
#include "platform/vcl/Forms.h"

int VertScrollPosition(const TScrollBox& box);
void SetVertScrollPosition(TScrollBox& box, int position);
