/*
 * Maps each VpnStage to the translated words used by the home screen, the tray and screen readers,
 * all under the HomeScreen translation context. statusText builds on _stageLabel, and spokenStatus
 * builds on statusText and spokenDuration. announcement compares two stages to decide what, if
 * anything, is read out.
 */
#include "stage_texts.h"

#include "connect_checks.h"

#include <QCoreApplication>

namespace StageTexts {

QString _stageLabel(VpnStage stage)
{
    switch (stage) {
    case VpnStage::disconnected:
        return QCoreApplication::translate("HomeScreen", "Tap to connect");
    case VpnStage::connecting:
        return QCoreApplication::translate("HomeScreen", "Connecting...");
    case VpnStage::authenticating:
        return QCoreApplication::translate("HomeScreen", "Authenticating...");
    case VpnStage::connected:
        return QCoreApplication::translate("HomeScreen", "Protected");
    case VpnStage::disconnecting:
        return QCoreApplication::translate("HomeScreen", "Disconnecting...");
    case VpnStage::reconnect:
        return QCoreApplication::translate("HomeScreen", "Reconnecting...");
    case VpnStage::noConnection:
        return QCoreApplication::translate("HomeScreen", "No Internet");
    // Exiting reads the same as disconnected.
    case VpnStage::exiting:
        return QCoreApplication::translate("HomeScreen", "Tap to connect");
    }
    // Reached only for a value outside the enumerators handled above, such as one cast from an
    // integer.
    return QCoreApplication::translate("HomeScreen", "Tap to connect");
}

QString _pillLabel(VpnStage stage)
{
    switch (stage) {
    case VpnStage::connected:
        return QCoreApplication::translate("HomeScreen", "Protected");
    case VpnStage::connecting:
    case VpnStage::authenticating:
    case VpnStage::reconnect:
        return QCoreApplication::translate("HomeScreen", "Connecting...");
    // Every other stage, disconnecting among them, reads as not protected.
    default:
        return QCoreApplication::translate("HomeScreen", "Not Protected");
    }
}

QString actionText(VpnStage stage)
{
    // A press disconnects while the tunnel is up or on its way.
    return tunnelEngaged(stage) ? QCoreApplication::translate("HomeScreen", "Disconnect")
                                : QCoreApplication::translate("HomeScreen", "Connect");
}

QString statusText(VpnStage stage)
{
    switch (stage) {
    case VpnStage::disconnected:
    case VpnStage::exiting:
        return QCoreApplication::translate("HomeScreen", "Not Protected");
    case VpnStage::noConnection:
        return QCoreApplication::translate("HomeScreen", "Not Protected, No Internet");
    // The remaining stages reuse the caption, so connected reads "Protected" and connecting reads
    // "Connecting...".
    default:
        return _stageLabel(stage);
    }
}

QString spokenDuration(int seconds)
{
    if (seconds < 60)
        return QCoreApplication::translate("HomeScreen", "less than a minute");
    // Leftover seconds are dropped: 7500 s gives 2 hours and 5 minutes, and 3659 s gives just "1
    // hour".
    const int hours = seconds / 3600;
    const int minutes = seconds % 3600 / 60;
    const auto minuteText = [](int n) {
        return n == 1 ? QCoreApplication::translate("HomeScreen", "1 minute")
                      : QCoreApplication::translate("HomeScreen", "%1 minutes").arg(n);
    };
    if (hours == 0)
        return minuteText(minutes);
    const QString hourText = hours == 1 ? QCoreApplication::translate("HomeScreen", "1 hour")
                                        : QCoreApplication::translate("HomeScreen", "%1 hours").arg(hours);
    // Zero minutes are left out after the hours rather than read as "0 minutes".
    return minutes == 0 ? hourText : hourText + QLatin1Char(' ') + minuteText(minutes);
}

QString spokenStatus(VpnStage stage, int elapsedSeconds)
{
    if (stage == VpnStage::connected)
        return QCoreApplication::translate("HomeScreen", "Protected, connected for %1")
            .arg(spokenDuration(elapsedSeconds));
    return statusText(stage);
}

QString announcement(VpnStage before, VpnStage after)
{
    // An unchanged stage announces nothing, so a repeated stage update is not read twice.
    if (before == after)
        return {};
    switch (after) {
    case VpnStage::connected:
        return QCoreApplication::translate("HomeScreen", "Connected, protected");
    case VpnStage::reconnect:
        return QCoreApplication::translate("HomeScreen", "Connection lost, reconnecting");
    case VpnStage::noConnection:
        return QCoreApplication::translate("HomeScreen", "No Internet, not protected");
    case VpnStage::disconnected:
        // A connect that fails falls back to disconnected: its failure is
        // announced instead.
        if (before == VpnStage::connected || before == VpnStage::reconnect || before == VpnStage::disconnecting)
            return QCoreApplication::translate("HomeScreen", "Disconnected, not protected");
        return {};
    // The stages not listed above, such as connecting, are not announced.
    default:
        return {};
    }
}

} // namespace StageTexts
