#pragma once

#include "tunnel_component.h"

#include <QString>

#include <optional>

// The tunnel service's D-Bus interface, shared by the service and its
// clients. Version 1 of the interface is in its name; an incompatible change
// gets a new name (com.pelm.vpn.Tunnel2), never a changed meaning.
namespace TunnelBus {

inline const QString kService = QStringLiteral("com.pelm.vpn.Tunnel1");
inline const QString kPath = QStringLiteral("/com/pelm/vpn/Tunnel1");
inline const QString kInterface = QStringLiteral("com.pelm.vpn.Tunnel1");

// The polkit action that Connect and Disconnect need.
inline const QString kAction = QStringLiteral("com.pelm.vpn.manage-tunnel");

// Named errors of the interface.
inline const QString kErrorNotAuthorized = QStringLiteral("com.pelm.vpn.Tunnel1.Error.NotAuthorized");
inline const QString kErrorInvalidConfig = QStringLiteral("com.pelm.vpn.Tunnel1.Error.InvalidConfig");
inline const QString kErrorFailed = QStringLiteral("com.pelm.vpn.Tunnel1.Error.Failed");

// A configuration is a few hundred bytes; anything near this is not one.
constexpr qsizetype kMaxConfigLength = 64 * 1024;

// The Stage property: the component stage's name ("connected",
// "waitingForConnection", ...).
QString stageName(TunnelComponent::Stage stage);
std::optional<TunnelComponent::Stage> stageFromName(const QString &name);

} // namespace TunnelBus
