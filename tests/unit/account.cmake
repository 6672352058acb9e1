# Test helpers: the HTTPS fixture (on the demo service's server core) and the
# temporary home.
add_library(korvi_test_support STATIC support/https_fixture.cpp support/temp_home.cpp)
target_include_directories(korvi_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(korvi_test_support PUBLIC korvi_core korvi_https Qt6::Test)

korvi_add_test(test_host_settings SOURCES unit/test_host_settings.cpp LIBRARIES korvi_test_support LABELS unit)
korvi_add_test(test_storage_service SOURCES unit/test_storage_service.cpp LIBRARIES korvi_test_support LABELS unit)
korvi_add_test(test_api_login SOURCES unit/test_api_login.cpp LIBRARIES korvi_test_support LABELS unit)
korvi_add_test(test_api_requests SOURCES unit/test_api_requests.cpp LIBRARIES korvi_test_support LABELS unit)
korvi_add_test(test_api_servers SOURCES unit/test_api_servers.cpp LIBRARIES korvi_test_support LABELS unit)
korvi_add_test(test_auth_provider SOURCES unit/test_auth_provider.cpp LIBRARIES korvi_test_support LABELS unit)
korvi_add_test(test_server_provider SOURCES unit/test_server_provider.cpp LIBRARIES korvi_test_support LABELS unit)
korvi_add_test(test_provider_app SOURCES unit/test_provider_app.cpp LIBRARIES korvi_test_support LABELS unit)
korvi_add_test(test_demo_panel SOURCES unit/test_demo_panel.cpp LIBRARIES korvi_test_support korvi_demo LABELS unit)
