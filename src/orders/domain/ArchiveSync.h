#pragma once
// The archive steps that the history and statistics pages run before they read the archive.
#include <optional>
#include <string>

namespace qlk::core {
class Session;
}

namespace qlk::orders {

enum class ArchiveStep {
    Printed,  // printed orders (outb 1) copied into the archive
    Shipped,  // ship data of archived orders shipped later (outb 3) written into the archive
};

// Runs one step in one transaction over both files, and reloads the order list when rows of the
// working file changed. False when it failed: both files are as they were, the reason is logged.
bool RunArchiveStep(qlk::core::Session& session, ArchiveStep step);

// Runs the step when `pending` is 1 and clears it; the text to show when the step failed, which
// leaves it pending so the next query that needs it tries again.
std::optional<std::string> RunPendingArchiveStep(qlk::core::Session& session, ArchiveStep step, int& pending);

}  // namespace qlk::orders
