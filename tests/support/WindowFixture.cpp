/*
 * Sets up the window under test. TScratchHome points the home, config and runtime variables at a
 * temporary folder. Each TWindowFixture gets its own settings folder and edits a TAppSettings in
 * it until Open saves them and builds a TMainForm. The form is wired to the fixture's scripted
 * prompter and manual timer.
 */
#include "WindowFixture.h"

#include <utility>

#include "app/BookController.h"
#include "base/JobRunner.h"
#include "model/msBookPaths.h"
#include "model/msProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

using namespace aq;

namespace {
// This counter gives each fixture its own folder, "settings-1", "settings-2" and so on, so
// fixtures never share settings.
int LastSettings = 0;
} // namespace

TScratchHome::TScratchHome() {
    // The environment is process-wide, so every window made later reads its configuration from the
    // scratch home.
    qputenv("HOME", Home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (Home.path() + "/.config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (Home.path() + "/run").toUtf8());
    QDir().mkpath(Home.path() + "/run");
    // The runtime folder is made owner-only, as the XDG base directory rules expect.
    QFile::setPermissions(Home.path() + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TWindowFixture::TWindowFixture(const TScratchHome& home)
    : Home(home), SettingsFolder(home / ("settings-" + QString::number(++LastSettings))),
      Stored(SettingsFolder) {
    Stored.BackupOnOpen = false;
    Stored.AutosaveSeconds = 1;
    Stored.BackupFolder = home / "backups";
}

TWindowFixture::~TWindowFixture() = default;

std::string TWindowFixture::MakeBook(const QString& name, const std::function<void(TMsProject&)>& fill) {
    const std::string path = Home / name;
    TMsProject p;
    MakeNewBook(p, BookNameOf(path));
    if (fill) fill(p);
    p.SaveAs(path);
    return path;
}

TMainForm& TWindowFixture::Open(const std::string& book) {
    // The settings are saved before the window is built, so the new window reads them.
    Stored.Save();
    // The previous window is destroyed before the next is built, so two never exist at once.
    Form.reset();
    Form = std::make_unique<TMainForm>(
        TMainFormSetup{SettingsFolder, false, &Prompter, &Autosave, std::exchange(Speaker, nullptr)});
    if (!book.empty()) Form->Books().Lifecycle().OpenBook(book);
    // The dictionary loads, and a snapshot on opening is made, as jobs: the
    // window is as the writer finds it once they are done.
    WaitForJobs(*Form);
    return *Form;
}

TMsNode* NodeTitled(TMsProject& book, const QString& title) {
    if (title == "Story") return book.Root();
    if (title == "Research Notes") return book.Research();
    if (title == "Unused Material") return book.Unused();
    TMsNode* found = nullptr;
    for (TMsNode* root : {book.Root(), book.Research(), book.Unused()})
        ForEachNode(root, [&](TMsNode* n) {
            // Roots are matched by caption above, so they are skipped here. The !found test keeps
            // the first match in tree order.
            if (!found && n != root && QString::fromStdString(n->Title()) == title) found = n;
        });
    return found;
}

void Settle(int milliseconds) {
    QCoreApplication::processEvents();
    if (milliseconds > 0) QTest::qWait(milliseconds);
    QCoreApplication::processEvents();
}

void WaitForJobs(TMainForm& form) {
    QTRY_VERIFY_WITH_TIMEOUT(!form.JobRunner().Running(), 30000);
}
