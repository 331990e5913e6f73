#pragma once
// The router client as the windows use it: the request form (core/domain/PddRouter.h) sent with
// the main window's server link and client (TForm1::PddRouterRequest).
#include "core/Unit1.h"
#include "core/domain/PddRouter.h"
