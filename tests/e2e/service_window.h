#pragma once

#include "dbus_tunnel.h"
#include "vpn_provider.h"
#include "vpn_service.h"

#include <QDBusConnection>

#include <memory>

// The window's tunnel stack (VpnProvider over VpnService over DbusTunnel) on
// a bus where the tunnel service runs.
struct ServiceWindow {
    explicit ServiceWindow(QDBusConnection bus)
        : service(std::make_unique<DbusTunnel>(bus))
        , provider(service)
    {
        provider.init();
    }
    VpnService service;
    VpnProvider provider;
};
