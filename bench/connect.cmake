# Connect time against raw wg-quick on the end-to-end tests' namespace fixture.
# Needs root (it says so and exits 0 without); scripts/bench runs it.
add_executable(bench_connect
    bench_connect.cpp
    ${PROJECT_SOURCE_DIR}/tests/e2e/netns_fixture.h
    ${PROJECT_SOURCE_DIR}/tests/e2e/netns_fixture.cpp)
target_include_directories(bench_connect PRIVATE ${PROJECT_SOURCE_DIR}/tests/e2e)
# The fixture brings the test programs' main along, hence Qt Test.
target_link_libraries(bench_connect PRIVATE korvi_state korvi_platform_internals Qt6::Test)
