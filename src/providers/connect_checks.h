#pragma once

#include "server_model.h"
#include "vpn_stage.h"

#include <QString>

#include <optional>

// Why a connect must not start. The checks run in this order; the connect
// button and the command line both make them before the tunnel is asked.
enum class ConnectRefusal {
    signedOut,  // no session
    noServer,   // no server chosen
    demoServer, // a demonstration record: never connected
    noConfig,   // the server yields no configuration
};

// None when a connect may start for this server.
std::optional<ConnectRefusal> checkConnect(bool signedIn, const std::optional<ServerModel> &server);
// What the user is told.
QString connectRefusalText(ConnectRefusal refusal);

// The tunnel is up or on its way: a press of the connect button then
// disconnects, and the command line does not start another connect.
bool tunnelEngaged(VpnStage stage);
