target_sources(korvi_core PRIVATE
    services/vpn_stage.h
    services/vpn_stage.cpp
    services/vpn_exception.h
    services/tunnel_component.h
    services/vpn_service.h
    services/vpn_service.cpp
    providers/vpn_provider.h
    providers/vpn_provider.cpp
    platform/platform_tunnel.h
    platform/platform_tunnel.cpp
    platform/simulated_tunnel.h
    platform/simulated_tunnel.cpp
    platform/linux/wg_quick_tunnel.h
    platform/linux/wg_quick_tunnel.cpp
)
