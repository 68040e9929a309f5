// The alderquill executable: the application object, the main window and the
// event loop. It takes no command-line options.
#include "app/MainUnit.h"
#include "app/SingleInstance.h"
#include "base/QtEdge.h"
#include "settings/msSettings.h"

#include <QApplication>
#include <cstdio>
#include <exception>

using namespace aq;

int main(int argc, char** argv) {
    try {
        QApplication app(argc, argv);
        SetUpApplication();
        // One copy per settings folder and display: a second start brings the running window forward.
        const QString settingsFolder = QString::fromStdString(TAppSettings::DefaultSettingsFolder());
        if (ForwardToRunningCopy(settingsFolder)) return 0;
        TMainForm main;
        ListenForOtherCopies(&main, settingsFolder);
        main.SetBuild(AQ_BUILD_DATE, AQ_BUILD_TIME);
        main.show();
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Alderquill could not go on:\n%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Alderquill could not go on: an unexpected error occurred.\n");
    }
    return 1;
}
