/*
 * Runs the quit path in a fixed order, with the disk wait last, so writes queued by the delegate
 * or the notification's observers are waited for too.
 */
#include "app/program/Termination.h"

#include "app/AppDelegate.h"
#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/NotificationCenter.h"

namespace program {

bool terminateApplication(const std::shared_ptr<app::AppDelegate>& delegate) {
    // A null delegate is skipped; the notification and the disk wait still happen.
    if (delegate) delegate->applicationWillTerminate();
    pf::NotificationCenter::defaultCenter().post(pf::kWillTerminateNotification);
    return pf::DiskWrites::waitUntilIdle(kQuitWriteGraceSeconds);
}

}  // namespace program
