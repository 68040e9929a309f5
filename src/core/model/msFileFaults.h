// Fault injection for the storage tests: the safe file routines ask here, at
// each system call that can fail, whether a test wants it to fail. Nothing is
// injected unless a test asks, and then only in that test's process.
#pragma once

#include <functional>
#include <string>

namespace aq {

// Makes the named system call fail with an
// error number, after letting `after` calls through, `times` times, for paths
// containing pathPart. ffShortWrite instead limits every write to one byte.
// ffExchange: the swap of a checked replace (ENOSYS plays a file system without it).
enum TFileFaultOp { ffOpen, ffWrite, ffShortWrite, ffFsync, ffRename, ffMkdir, ffExchange };
void InjectFileFault(TFileFaultOp op, int err, int times = 1, int after = 0,
                     const std::string& pathPart = {});
// Makes every rename wait this long first, so that a crash test's kills land
// between the renames of a save.
void InjectRenameDelay(int microseconds);
// Runs hook just before a checked file is put in place (after its check),
// with the target's path: another program's write landing in that gap.
void InjectBeforeReplace(std::function<void(const std::string& target)> hook);
// Clears the faults, the delay and the hook.
void ClearFileFaults();

// For the file routines: the error number an injected fault asks for at this
// call on this path, or 0; and the delay before every rename.
int InjectedFileError(TFileFaultOp op, const std::string& path);
int InjectedRenameDelay();
void RunBeforeReplace(const std::string& target);

} // namespace aq
