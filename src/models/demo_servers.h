#pragma once

#include "server_model.h"

#include <QList>

namespace DemoServers {

// The four demonstration servers, built anew on each call: they stand in
// whenever the service yields no list for a reason other than a 401. Their
// pings are drawn at random between 20 and 120.
QList<ServerModel> _buildDummyServers();

} // namespace DemoServers
