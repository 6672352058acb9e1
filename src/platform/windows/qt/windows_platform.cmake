# For a Windows build of the whole program (MSVC or MinGW with Qt 6 for
# Windows): korvi_add_windows_platform(<library with the service interfaces>)
# adds the core (korvi_win_core, korvi-tunnel-service) and the Qt adapters as
# korvi_platform_windows, which provides makePlatformTunnel() and
# makeTokenSealer().
function(korvi_add_windows_platform services)
    add_subdirectory(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.. ${CMAKE_BINARY_DIR}/platform-windows)
    find_package(Qt6 REQUIRED COMPONENTS Core Concurrent)
    add_library(korvi_platform_windows STATIC
        ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/dpapi_token_sealer.h
        ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/dpapi_token_sealer.cpp
        ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows_service_tunnel.h
        ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows_service_tunnel.cpp
        ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows_platform.cpp
    )
    set_target_properties(korvi_platform_windows PROPERTIES AUTOMOC ON)
    target_include_directories(korvi_platform_windows PUBLIC ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    target_link_libraries(korvi_platform_windows PUBLIC ${services} korvi_win_core Qt6::Core Qt6::Concurrent QCoro6::Core)
endfunction()
