#include "core/OrderJobs.h"

#include "core/Unit1.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"

namespace qlk::core {

bool RefusedBesideWriters(OrderJob job) {
    if (!Form1) return false;
    const std::optional<OrderJob> running = Form1->RunSession().Writers.Blocker(job);
    if (!running) return false;
    const std::string text = RefusalText(*running, job);
    qlk::os::Log("order job refused while another writes the orders: " + std::to_string(static_cast<int>(job)) +
                 " beside " + std::to_string(static_cast<int>(*running)));
    ShowMessage(text);
    return true;
}

}  // namespace qlk::core
