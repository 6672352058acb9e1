korvi_add_test(test_vpn_service SOURCES unit/test_vpn_service.cpp LABELS unit)
korvi_add_test(test_vpn_provider SOURCES unit/test_vpn_provider.cpp LABELS unit)
korvi_add_test(test_vpn_wg_config SOURCES unit/test_vpn_wg_config.cpp LABELS unit)
