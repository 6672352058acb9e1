// The Windows platform's parts, chosen by the shell through these factories.

#include "dpapi_token_sealer.h"
#include "platform_factory.h"
#include "windows_service_tunnel.h"

std::unique_ptr<TunnelComponent> makePlatformTunnel()
{
    return std::make_unique<WindowsServiceTunnel>();
}

std::unique_ptr<TokenSealer> makeTokenSealer()
{
    return std::make_unique<DpapiTokenSealer>();
}
