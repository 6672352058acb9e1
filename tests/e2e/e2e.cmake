# Real WireGuard tunnels in network namespaces; they need root and report
# themselves skipped without it.
korvi_add_test(test_e2e_tunnel
    SOURCES e2e/test_e2e_tunnel.cpp e2e/netns_fixture.h e2e/netns_fixture.cpp
    LABELS e2e)
set_tests_properties(test_e2e_tunnel PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
