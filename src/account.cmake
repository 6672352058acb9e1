target_sources(korvi_core PRIVATE
    services/host_settings.cpp
    services/storage_service.cpp
    services/api_service.cpp
    platform/linux/sodium_token_sealer.cpp
    providers/auth_provider.cpp
    providers/server_provider.cpp
    providers/server_list_model.cpp
    app/provider_app.cpp
)

# The compiled-in hosts; the environment overrides them at run time.
set_property(SOURCE services/host_settings.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    KORVI_DEFAULT_API_HOST="${KORVI_API_HOST}"
    KORVI_DEFAULT_PANEL_HOST="${KORVI_PANEL_HOST}"
    KORVI_DEFAULT_PORTAL_HOST="${KORVI_PORTAL_HOST}"
    KORVI_DEFAULT_WEBMAIL_HOST="${KORVI_WEBMAIL_HOST}"
)
set_property(SOURCE providers/server_provider.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    KORVI_DEMO_PRIVATE_KEY="${KORVI_DEMO_PRIVATE_KEY}"
)
