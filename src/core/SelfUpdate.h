#pragma once
// The self-update: download the signed manifest and the package on a worker thread, refuse them
// unless the manifest is signed with the publisher's key from deploy.ini, names a newer version
// and matches the package, unpack it completely into a staging folder with the archiver, record
// the install plan and hand over to the staged updater with "3603", which moves the files into
// place once the program has ended.
#include <string>

class TForm3;

namespace qlk::core {

// Whether this installation may install updates at all (a usable publisher key); when not, the
// log says why, naming `why` the question came up.
bool UpdatesInstallable(const std::string& why);

// At start, before anything else: a plan an update left unfinished (the updater was killed) is
// finished. True when the program then handed over to the updater and must end.
bool FinishInterruptedUpdate(const std::string& appDir);

// Start-up's version check answered `reply` (not "0"): show the busy window and download.
void BeginStartupUpdate(TForm3& busy, const std::string& reply);

// True while the package is being downloaded on its worker thread.
bool UpdateDownloadRunning();

}  // namespace qlk::core
