// The locks beside shared files (settings, week files, the client base).
// Qt's QLockFile tells apart only "held by another" and "could not be made",
// and for the latter not why: a full disk, a read-only folder and missing
// rights all look alike, and a lock file that fits nowhere is no sign that
// another program is busy. Here a lock that is not taken is either Busy
// (another program holds it) or a failed write with its real cause.
#pragma once

#include <QString>

#include "foundation/failure_texts.h"

class QLockFile;

namespace idsnap {

// Why nothing can be written into `folder` (an errno); 0 when a small file
// can, as one really written and removed shows (permission bits miss a
// read-only or full disk for root). A folder that is missing is judged by
// the nearest folder above it that exists: when that one takes files, the
// folder is simply gone (ENOENT).
int WriteProbe(const QString& folder);

// Tries `lock` every few milliseconds for up to `timeoutMs` while another
// program holds it, and gives up at once when its file cannot be made.
// False with why in `failure` (see LockFailure).
bool TakeFileLock(QLockFile& lock, int timeoutMs, SaveFailure* failure = nullptr);

// Why `lock`, just refused, was not taken: Busy when its folder takes files
// (so another program holds it); otherwise the cause that keeps a file as
// small as a lock file from being written there (a full disk, a read-only
// folder, no rights, a folder gone), found by writing one and removing it.
SaveFailure LockFailure(const QLockFile& lock);

}  // namespace idsnap
