#include "SystemScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const char* const PortalService = "org.freedesktop.portal.Desktop";
const char* const PortalPath = "/org/freedesktop/portal/desktop";
const char* const SettingsInterface = "org.freedesktop.portal.Settings";
const char* const AppearanceGroup = "org.freedesktop.appearance";
const char* const SchemeKey = "color-scheme";

// Read answers a variant that older portals wrap in a second one.
QVariant Unwrapped(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

TSystemScheme::TSystemScheme(QObject* parent) : QObject(parent) {}

void TSystemScheme::Start() {
    if (Listening) return;
    Listening = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    qRegisterMetaType<QDBusVariant>(); // the change signal's value, delivered to the slot
    // The slot's signature as Qt's SLOT() writes it, kept as one string so that no formatting spaces it.
    bus.connect(PortalService, PortalPath, SettingsInterface, "SettingChanged", this,
                "1SettingChanged(QString,QString,QDBusVariant)");
    // Asked without waiting: a portal that is slow to start never holds up the window.
    QDBusMessage read = QDBusMessage::createMethodCall(PortalService, PortalPath, SettingsInterface, "Read");
    read << QString(AppearanceGroup) << QString(SchemeKey);
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &TSystemScheme::Answered);
}

void TSystemScheme::Answered(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    if (reply.isError()) return; // no portal, or one without the setting
    Take(reply.value().variant());
}

void TSystemScheme::SettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == AppearanceGroup && key == SchemeKey) Take(value.variant());
}

void TSystemScheme::Take(const QVariant& value) {
    bool number = false;
    const uint32_t preference = Unwrapped(value).toUInt(&number);
    if (!number || preference == Value) return;
    Value = preference;
    emit Changed();
}
