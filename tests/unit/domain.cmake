korvi_add_test(test_json_helpers SOURCES unit/test_json_helpers.cpp LABELS unit)
korvi_add_test(test_server_model SOURCES unit/test_server_model.cpp LABELS unit)
korvi_add_test(test_country_utils SOURCES unit/test_country_utils.cpp LABELS unit)
korvi_add_test(test_console SOURCES unit/test_console.cpp LABELS unit)
