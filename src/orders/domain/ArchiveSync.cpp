/*
 * Brings the archive up to date before a page reads it, and keeps track of whether that still has
 * to be done. RunArchiveStep does one step and reports success; RunPendingArchiveStep wraps it
 * with the caller's `pending` mark and turns a failure into a text for the user.
 */
#include "orders/domain/ArchiveSync.h"

#include <exception>

#include "core/domain/Housekeeping.h"
#include "core/domain/Session.h"
#include "orders/domain/OrderTable.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"

namespace qlk::orders {

namespace {

const char* const kArchiveNotDone = "已打印订单本次未能转入历史订单库，订单都还在，下次查询时会再转。";
const char* const kShipDataNotDone = "已发货订单的发货信息本次未能写入历史订单库，下次按发货时间查询时会再写入。";

}  // namespace

bool RunArchiveStep(qlk::core::Session& session, ArchiveStep step) {
    qlk::core::ArchiveWork work;
    work.copyPrinted = step == ArchiveStep::Printed;
    work.syncShipped = step == ArchiveStep::Shipped;
    work.now = UnixToDateTime(session.Link.ServerSeconds());
    qlk::core::ArchiveResult result;
    try {
        result = qlk::core::ArchiveOrders(session.BackupConnection(), session.OrderConnection(), work);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed(work.copyPrinted ? "printed orders not archived" : "ship data not archived", e);
        return false;
    }
    // Each step counts its changes in its own field, so the count is chosen by the step that ran.
    const int changedInWorkingFile = work.copyPrinted ? result.copied : result.shippedMarked;
    // The grid shows the orders' new archive state.
    if (changedInWorkingFile > 0 && session.ListQuery().Active()) {
        // A failed reload is caught here so that a finished step is not reported as failed and run
        // again.
        try {
            ReloadOrderList(session);
        } catch (const std::exception& e) {
            // The step itself is done; the next 查询 of the order page shows the new state.
            qlk::os::LogSwallowed("order list not reloaded after archiving", e);
        }
    }
    return true;
}

std::optional<std::string> RunPendingArchiveStep(qlk::core::Session& session, ArchiveStep step, int& pending) {
    // Any value but 1 means nothing is due, which looks the same to the caller as success.
    if (pending != 1) return std::nullopt;
    pending = 0;
    if (RunArchiveStep(session, step)) return std::nullopt;
    pending = 1;
    return std::string(step == ArchiveStep::Printed ? kArchiveNotDone : kShipDataNotDone);
}

}  // namespace qlk::orders
