// Main-window commands the browser window's refresh presses, kept as stand-ins until the waybill
// commands are built.
#include "core/Unit1.h"

// Stand-in: updating an e-waybill at its provider comes with the waybill commands.
void TForm1::N15Click(TObject*) {}
