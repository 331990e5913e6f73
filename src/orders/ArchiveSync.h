#pragma once
// The archive steps that the history and statistics pages run before they read the archive.
class TForm1;

namespace qlk::orders {

enum class ArchiveStep {
    Printed,  // printed orders (outb 1) copied into the archive
    Shipped,  // ship data of archived orders shipped later (outb 3) written into the archive
};

// Runs one step in one transaction over both files, and reloads the order list when rows of the
// working file changed. False when it failed: both files are as they were, the reason is logged.
bool RunArchiveStep(TForm1& form, ArchiveStep step);

}  // namespace qlk::orders
