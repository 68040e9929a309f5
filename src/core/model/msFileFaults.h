// Fault injection for the storage tests: the safe file routines ask here, at
// each system call that can fail, whether a test wants it to fail. Nothing is
// injected unless a test asks, and then only in that test's process.
#pragma once

#include <string>

// Makes the named system call fail with an
// error number, after letting `after` calls through, `times` times, for paths
// containing pathPart. ffShortWrite instead limits every write to one byte.
enum TFileFaultOp { ffOpen, ffWrite, ffShortWrite, ffFsync, ffRename, ffMkdir };
void InjectFileFault(TFileFaultOp op, int err, int times = 1, int after = 0,
                     const std::string& pathPart = {});
// Makes every rename wait this long first, so that a crash test's kills land
// between the renames of a save.
void InjectRenameDelay(int microseconds);
// Clears the faults and the delay.
void ClearFileFaults();

// For the file routines: the error number an injected fault asks for at this
// call on this path, or 0; and the delay before every rename.
int InjectedFileError(TFileFaultOp op, const std::string& path);
int InjectedRenameDelay();
