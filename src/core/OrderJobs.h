#pragma once
// A job that writes orders, started by the user, beside the ones that run already.
#include "core/domain/OrderWriters.h"

namespace qlk::core {

// Whether `job` must not start now; the user is told which job runs.
bool RefusedBesideWriters(OrderJob job);

}  // namespace qlk::core
