// A stand-in for the desktop's settings portal on a test's own session bus.
// It answers Read for "org.freedesktop.appearance" / "color-scheme" with the
// number it was started with, wrapped twice as the portal wraps it, refuses
// every other key as the portal does, and takes a new number from each line of
// its standard input, announcing it with SettingChanged. It prints "ready"
// once its name is on the bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace {

const char* const Group = "org.freedesktop.appearance";
const char* const Key = "color-scheme";

} // namespace

class TFakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit TFakePortal(uint scheme) : Scheme(scheme) {}

    void Set(uint scheme) {
        Scheme = scheme;
        emit SettingChanged(Group, Key, QDBusVariant(Scheme));
    }

public slots:
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& message) {
        if (group != Group || key != Key) {
            message.setDelayedReply(true);
            QDBusConnection::sessionBus().send(message.createErrorReply(
                "org.freedesktop.portal.Error.NotFound", "Requested setting not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(Scheme)));
    }

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    uint Scheme;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qRegisterMetaType<QDBusVariant>(); // for SettingChanged to be exported
    TFakePortal portal(argc > 1 ? QString(argv[1]).toUInt() : 0);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/org/freedesktop/portal/desktop", &portal,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService("org.freedesktop.portal.Desktop")) {
        std::fprintf(stderr, "fake portal: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[256];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            app.quit(); // the test has gone
            return;
        }
        line[n] = 0;
        for (const QString& number : QString::fromLatin1(line).split(u'\n', Qt::SkipEmptyParts))
            portal.Set(number.trimmed().toUInt());
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "FakePortal.moc"
