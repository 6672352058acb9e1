#pragma once

#include <QString>
#include <QStringView>

// The wg-quick configuration text handed to a tunnel: pure functions, shared
// by the tunnel service, the platform tunnels, the tests and the fuzzers.
namespace TunnelConfig {

// Adds the DNS and MTU lines to the first interface section. The public
// resolvers go into the DNS line only where the tunnel carries them (the
// peers' AllowedIPs cover them); otherwise the DNS line stays as it is.
QString _optimizeConfig(const QString &text);

// Why a configuration must not be handed to wg-quick, or an empty text when it
// may be. The text comes from the network and wg-quick runs as root, so only
// the keys a client tunnel needs are accepted; the hook keys (PreUp, PostUp,
// PreDown, PostDown) would run shell commands and SaveConfig would write files.
// The keys are read the way wg-quick reads them: case-insensitively, up to the
// first "=", with comments after "#" ignored.
QString wgQuickConfigProblem(QStringView config);

} // namespace TunnelConfig
