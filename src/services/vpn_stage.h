#pragma once

#include <QMetaObject>
#include <QString>

// The application's connection stage. A namespace with Q_ENUM_NS so the
// values carry their names through signals, test output and (via a foreign
// registration in the UI) QML.
namespace VpnStages {
Q_NAMESPACE

enum class VpnStage {
    disconnected,
    connecting,
    authenticating,
    connected,
    disconnecting,
    reconnect,
    noConnection,
    exiting,
};
Q_ENUM_NS(VpnStage)

// The value's name, for console lines.
QString stageName(VpnStage stage);

} // namespace VpnStages

using VpnStage = VpnStages::VpnStage;
using VpnStages::stageName;
