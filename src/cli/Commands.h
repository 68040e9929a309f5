// The aqtool commands. Each takes the words after its name, prints its result
// on standard output and returns the exit code; failures are thrown.
#pragma once

#include <string>
#include <vector>

using TWords = std::vector<std::string>;

namespace aq {
class TBookLock;
class TMsProject;
} // namespace aq

// Commands that change a book take it for changes before they read it: refused
// while the window or another aqtool has it, as each would write its texts
// back over the other's. A book whose lock names another machine (open there,
// through a synced folder) is refused too, unless force ("--force"). The
// project gets the lock for its saves.
aq::TBookLock OpenBookForChanges(aq::TMsProject& project, const std::string& book, bool force);
// Commands that only read a book read it while no save of another process is
// replacing its files.
void ReadBook(aq::TMsProject& project, const std::string& book);

int CmdNew(const TWords& words);
int CmdInfo(const TWords& words);
int CmdImportText(const TWords& words);
int CmdImportDocx(const TWords& words);
int CmdRuns(const TWords& words);
int CmdPlain(const TWords& words);
int CmdBackup(const TWords& words);
int CmdVerify(const TWords& words);
int CmdExport(const TWords& words);
int CmdSearch(const TWords& words);
int CmdReplace(const TWords& words);
int CmdCheck(const TWords& words);
int CmdTidy(const TWords& words);
int CmdGoal(const TWords& words);
int CmdStats(const TWords& words);
int CmdSnapshots(const TWords& words);
int CmdDiff(const TWords& words);
int CmdRestore(const TWords& words);
