// The Help menu: the guide opened with the desktop's viewer, and the About box.
#pragma once

#include <QStringList>

class IPrompter;
class TAboutForm;

// Where the guide is looked for, in order, for the executable's folder: the
// macOS bundle's layouts, beside the executable (the build tree), then the
// installed layout (the data folder beside the executable's bin folder).
QStringList HelpCandidates(const QString& exeFolder);
// Opens the first candidate that exists for exeFolder (the running
// executable's folder in the window) or says why not.
void HelpItemClick(IPrompter& prompter, const QString& exeFolder);
void AboutItemClick(TAboutForm& about);
