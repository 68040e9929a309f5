// The Help menu: the guide opened with the desktop's viewer, and the About box.
#pragma once

#include <QStringList>

class IPrompter;
class TAboutForm;

// Where the guide is looked for, in order, for the executable's folder.
QStringList HelpCandidates(const QString& exeFolder);
void HelpItemClick(IPrompter& prompter);
void AboutItemClick(TAboutForm& about);
