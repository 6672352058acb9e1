# View-models and painters of the user interface.
korvi_add_test(test_ui_presentation SOURCES unit/test_ui_presentation.cpp LIBRARIES korvi_ui LABELS unit)
korvi_add_test(test_ui_view_models
    SOURCES unit/test_ui_view_models.cpp unit/test_ui_harness.cpp unit/test_ui_harness.h
    LIBRARIES korvi_ui korvi_test_support
    LABELS unit)
