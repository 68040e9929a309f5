// The aqtool commands. Each takes the words after its name, prints its result
// on standard output and returns the exit code; failures are thrown.
#pragma once

#include <string>
#include <vector>

using TWords = std::vector<std::string>;

class TBookLock;

// Commands that change a book take its lock first: a book open in Alderquill
// is refused, as the window's saves would write its texts back over ours.
TBookLock LockBookForChanges(const std::string& book);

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
