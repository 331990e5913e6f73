#pragma once
// The maker-server client as the windows use it: the request form (core/domain/MakerServer.h)
// with the addresses the main window shows.
#include "core/domain/MakerServer.h"

class TForm1;

namespace qlk::core {

// The addresses and client settings of the main window, read on the UI thread.
MakerServerLink TakeMakerServerLink(TForm1& main);

}  // namespace qlk::core
