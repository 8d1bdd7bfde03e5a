#pragma once

namespace kudo {

// The fsync system call as the file layer makes it; a test puts a fake in
// its place to see how the callers below handle each errno.
using FsyncCall = int (*)(int fd);

// Calls `call` on fd until it returns anything but an EINTR failure.
// Returns 0 or the errno value of the failure that ended it.
int FsyncRetryingInterrupts(int fd, FsyncCall call);

// Makes the entries of a folder (renames into it, removals) durable: opens
// the folder `folderFd` stands for (any descriptor of it, even O_PATH) for
// reading and syncs it, retrying an interrupted sync. A folder that cannot
// be opened for reading or does not support syncing is left as it is; only a
// real I/O failure (EIO, ENOSPC, EDQUOT) is returned, as its errno value.
int SyncFolder(int folderFd, FsyncCall call);
int SyncFolder(int folderFd);

}  // namespace kudo
