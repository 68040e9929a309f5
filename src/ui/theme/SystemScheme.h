// The desktop's colour-scheme preference, read from the freedesktop settings
// portal ("org.freedesktop.appearance" / "color-scheme") on the session bus
// and followed while it changes. Qt 6.4 does not read it itself. Without a
// session bus or a portal the preference stays spNone, which is no error:
// many desktops have neither.
#pragma once

#include "theme/msPageColours.h"

#include <QObject>

class QDBusVariant;
class QDBusPendingCallWatcher;

class TSystemScheme : public QObject {
    Q_OBJECT
public:
    explicit TSystemScheme(QObject* parent = nullptr);

    // Asks the portal (once; the answer comes as Changed) and listens for changes.
    void Start();
    bool Started() const { return Listening; }
    uint32_t Preference() const { return Value; }

signals:
    void Changed();

private slots:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void Answered(QDBusPendingCallWatcher* call);
    void Take(const QVariant& value);

    bool Listening = false;
    uint32_t Value = aq::spNone;
};
