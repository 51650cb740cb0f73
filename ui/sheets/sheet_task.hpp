// How a sheet starts asynchronous work: one task on a later turn of the main loop, started and
// forgotten. The sheet keeps no handle, so it can neither wait for the task nor cancel it, and the
// task runs to its end even when the sheet has closed meanwhile. The operation therefore carries
// what it needs: the sheet's form values by copy (or in a shared record), services and the sheet
// itself only weakly, checking that they still exist before it touches them.
#pragma once

#include <functional>
#include <utility>

#include "platform/scheduler.hpp"

namespace morvela {

inline void startSheetTask(std::function<void()> operation) {
    mainScheduler().post(std::move(operation));
}

}  // namespace morvela
