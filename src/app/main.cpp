// The alderquill executable: the application object, the main window and the
// event loop. It takes no command-line options.
#include "app/BookLock.h"
#include "app/MainUnit.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Alderquill");
    QApplication::setApplicationDisplayName("Alderquill");
    QApplication::setDesktopFileName("alderquill");
    // One copy at a time: a second start brings the running window forward.
    if (ForwardToRunningCopy()) return 0;
    TMainForm main;
    ListenForOtherCopies(&main);
    main.SetBuild(AQ_BUILD_DATE, AQ_BUILD_TIME);
    main.show();
    return app.exec();
}
