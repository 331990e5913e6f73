#include "orders/ArchiveSync.h"

#include <exception>

#include "core/domain/Housekeeping.h"
#include "core/Unit1.h"
#include "orders/OrderTable.h"
#include "platform/os/Log.h"

namespace qlk::orders {

bool RunArchiveStep(TForm1& form, ArchiveStep step) {
    qlk::core::ArchiveWork work;
    work.copyPrinted = step == ArchiveStep::Printed;
    work.syncShipped = step == ArchiveStep::Shipped;
    work.now = form.ServerNow();
    qlk::core::ArchiveResult result;
    try {
        result = qlk::core::ArchiveOrders(*form.ADOConnection1, *form.ADOConnection2, work);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed(work.copyPrinted ? "printed orders not archived" : "ship data not archived", e);
        return false;
    }
    const int changedInWorkingFile = work.copyPrinted ? result.copied : result.shippedMarked;
    // The grid shows the orders' new archive state.
    if (changedInWorkingFile > 0 && form.ADOQuery1->Active()) {
        try {
            ReloadOrderList(form);
        } catch (const std::exception& e) {
            // The step itself is done; the next 查询 of the order page shows the new state.
            qlk::os::LogSwallowed("order list not reloaded after archiving", e);
        }
    }
    return true;
}

}  // namespace qlk::orders
