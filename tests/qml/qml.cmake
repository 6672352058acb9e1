# Qt Quick tests of the views, against the real state holders over a
# scripted tunnel and a local HTTPS panel.
add_executable(test_qml_views qml/test_qml_views.cpp unit/test_ui_harness.cpp unit/test_ui_harness.h)
target_link_libraries(test_qml_views PRIVATE korvi_ui korvi_uiplugin korvi_test_support Qt6::QuickTest)
target_include_directories(test_qml_views PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/unit)
target_compile_definitions(test_qml_views PRIVATE QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/qml")
add_test(NAME test_qml_views COMMAND test_qml_views)
set_tests_properties(test_qml_views PROPERTIES
    LABELS qml
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/qml/screen.json;QT_FORCE_STDERR_LOGGING=1")
