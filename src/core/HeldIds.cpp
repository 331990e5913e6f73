#include "core/HeldIds.h"

#include <exception>

#include "core/OrderJobs.h"
#include "core/Unit1.h"
#include "platform/data/KnownData.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"

namespace qlk::core {

namespace {

constexpr const char* kReadBefore =
    "订单数据已被另一个程序恢复为备份中的数据，这个窗口中的订单是恢复前读取的，没有写入任何订单，请核对后重试！";

std::optional<std::int32_t> StampNow() {
    if (!Form1) return std::nullopt;
    try {
        return qlk::data::StampOf(Form1->RunSession().OrderConnection());
    } catch (const std::exception& e) {
        // The commits check the stamp again.
        qlk::os::LogSwallowed("the order file's stamp not read for a window's ids", e);
        return std::nullopt;
    }
}

}  // namespace

void HeldIds::Read() { stamp_ = StampNow(); }

bool HeldIds::RefusedAsStale() const {
    if (!stamp_) return false;
    const std::optional<std::int32_t> now = StampNow();
    if (!now || *now == *stamp_) return false;
    qlk::os::Log("a window's ids were read before the order file was switched: nothing written from them");
    // Where the run has not taken the switched data yet, it does so now and says it.
    if (!RefusedOnSwitchedData()) ShowMessage(kReadBefore);
    return true;
}

}  // namespace qlk::core
