#pragma once
// A job that writes orders, started by the user, beside the ones that run already.
#include <cstdint>

#include "core/domain/OrderWriters.h"

namespace qlk::core {

// Whether `job` must not start now; the user is told which job runs, or that the data was switched
// under this run (RefusedOnSwitchedData).
bool RefusedBesideWriters(OrderJob job);

// Whether another program's restore switched the data under this run: what the run holds of the
// orders (the list's ids) names other orders now, so no job starts. The run takes the new data as
// TakeSwitchedData does, and the user is told.
bool RefusedOnSwitchedData();
// Once no job of this run holds ids of the old data any more, the run takes the switched data,
// reads the list again and tells the user; nothing when the data was not switched.
void TakeSwitchedData();
// A job that ends by its owner's word (OrderWriters::TryBeginWhile) tells nobody: while a start of
// `job` waits (OrderWriters::WhenFree), the table is asked again each half second.
void RecheckWhileWaiting(OrderJob job);

// The data the run works on, as a job began on it (Session::DataTurn).
std::uint64_t DataTurn();
// Whether another program's restore switched the data under the run since `turn`, so that what a
// job begun then stored is not in the data: the user is told of the switch (TakeSwitchedData), not
// of what the job stored.
bool SwitchedSince(std::uint64_t turn);
// From now on a commit refused on switched data, on any thread, leads to TakeSwitchedData on the
// window's thread.
void WatchForSwitchedData();

}  // namespace qlk::core
