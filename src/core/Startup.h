#pragma once
// Ending the program during start-up. The windows themselves are created by the program entry
// (app/Program.h), which calls BeginRun first.
namespace qlk::core {

// A fresh run: nothing has asked for the end yet.
void BeginRun();

// Ending the program during start-up only posts the quit request: the remaining windows are
// still created, and handlers that must not run then test EndRequested.
void EndProgram();
bool EndRequested();

}  // namespace qlk::core
