#include "stage_texts.h"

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
    case VpnStage::exiting:
        return QCoreApplication::translate("HomeScreen", "Tap to connect");
    }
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
    default:
        return QCoreApplication::translate("HomeScreen", "Not Protected");
    }
}

} // namespace StageTexts
