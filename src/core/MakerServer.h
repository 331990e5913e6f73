#pragma once
// The maker-server client as the windows use it: the request form (core/domain/MakerServer.h);
// the main window's addresses come with TForm1::TakeMakerServerLink.
#include "core/domain/MakerServer.h"
