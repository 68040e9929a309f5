// The Settings... command: runs the Settings dialog on the settings and the
// open book and, on OK, saves the settings and puts into effect what changed:
// the autosave countdown, the editors' paper, font and spacing, the outline's
// size, the day today's words belong to, and the writing aids (through
// WritingAidsChanged, which the writing-aids unit answers).
#pragma once

#include <QObject>
#include <functional>

class IPrompter;
class TViewSettingsController;
class TOutlineTree;
class TPrefsForm;
class TWordCountController;

namespace aq {
class TAppSettings;
class TBookLifecycle;
class TMsProject;
} // namespace aq

struct TPrefsParts {
    aq::TAppSettings& Settings;
    aq::TMsProject& Book;
    aq::TBookLifecycle& Life;
    TViewSettingsController& View;
    TOutlineTree& Tree;
    TWordCountController& Counts;
    IPrompter& Prompter;
    // Writes the settings file (reporting a failure itself).
    std::function<void()> SaveSettings;
};

class TPrefsController : public QObject {
    Q_OBJECT
public:
    // The dialog is made here once, as a child of window, and reused.
    TPrefsController(const TPrefsParts& parts, QWidget* window);

    TPrefsForm& Form() { return *Dialog; }
    void SettingsItemClick();

signals:
    // After OK, when any of the writing-aid settings (spelling, grammar,
    // automatic correction, smart quotes, smart dashes, the spelling language)
    // changed: the editors take the new ones (ApplyWritingAids).
    void WritingAidsChanged();
    // After OK, when the colours or focus mode's column changed.
    void LookChanged();

private:
    TPrefsParts P;
    TPrefsForm* Dialog;
};
