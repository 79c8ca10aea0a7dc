/*
 * Production waits block the calling thread through QThread::msleep, while CurrentSleeper and
 * InstallSleeper read and swap the one process-wide slot that tests replace.
 */
#include "remote/sleeper.h"

#include <QThread>

#include "foundation/seam_slot.h"

namespace remote {

namespace {
idsnap::SeamSlot<Sleeper, ThreadSleeper> gSleeper;
}

void ThreadSleeper::Sleep(int32_t milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

Sleeper& CurrentSleeper() { return gSleeper.Current(); }
Sleeper* InstallSleeper(Sleeper* sleeper) { return gSleeper.Install(sleeper); }

}  // namespace remote
