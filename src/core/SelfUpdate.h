#pragma once
// The self-update: download a package and the publisher's signature beside it on a worker
// thread, refuse it unless the signature matches the publisher's key from deploy.ini, unpack it
// into a staging folder with the archiver, install it and start the updater with "3603".
#include <string>

class TForm3;

namespace qlk::core {

// Start-up's version check answered `reply` (not "0"): show the busy window and download.
void BeginStartupUpdate(TForm3& busy, const std::string& reply);

// True while the package is being downloaded on its worker thread.
bool UpdateDownloadRunning();

}  // namespace qlk::core
