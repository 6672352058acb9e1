// End to end through Wine's service manager: the real service executable runs
// a stand-in tunnel.dll in a real service, and the tunnel is followed through
// the service state and the control pipe.

#include "test_harness.h"

#include "tunnel_names.h"
#include "tunnel_service.h"
#include "tunnel_stage.h"

#include <windows.h>

#include <ctime>
#include <vector>

using namespace korvi::win;

namespace {

constexpr const char *kConfig = "[Interface]\nPrivateKey = 6DbWp5XsAW2lSC4nWhEYrL9wcCE8lxMDRp/BxHeUcXM=\nAddress = 10.8.0.2/32\n\n"
                                "[Peer]\nPublicKey = uF2a/oEtRUTm6qRFmk7IhQlxPO6h4dWvwDKRb+mKsRs=\n"
                                "Endpoint = 127.0.0.1:51820\nAllowedIPs = 0.0.0.0/0\n";

// The service executable and the stand-in tunnel.dll, as they are installed.
std::wstring installedFolder()
{
    return programFolder() + L"\\installed";
}

TunnelServiceOptions options(const wchar_t *name)
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    TunnelServiceOptions options;
    options.interfaceName = name;
    options.configFolder = std::wstring(base) + L"korvi-tunnels-" + std::to_wstring(GetCurrentProcessId());
    options.serviceExecutable = installedFolder() + L"\\korvi-tunnel-service.exe";
    // Display names are unique among services, like service names.
    options.displayName = L"Korvi test tunnel " + std::wstring(name);
    options.startTimeout = std::chrono::seconds(30);
    options.stopTimeout = std::chrono::seconds(30);
    return options;
}

bool fileExists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Stops and removes the tunnel and its folder at the end of a test, also when
// it fails halfway.
class Cleanup
{
public:
    explicit Cleanup(const wchar_t *name)
        : m_options(options(name))
    {
    }
    ~Cleanup()
    {
        try {
            TunnelService(m_options).stop();
        } catch (const std::exception &) {
        }
        RemoveDirectoryW(m_options.configFolder.c_str());
    }
    Cleanup(const Cleanup &) = delete;
    Cleanup &operator=(const Cleanup &) = delete;

private:
    TunnelServiceOptions m_options;
};

// Stages as the tunnel component reports them: each change once.
std::vector<TunnelStage> followUntil(const TunnelService &tunnel, TunnelStage last)
{
    std::vector<TunnelStage> stages;
    // Bounds the wait, so a broken tunnel ends the test instead of hanging it.
    for (int poll = 0; poll < 400 && (stages.empty() || stages.back() != last); ++poll) {
        const TunnelStage stage = stageForService(tunnel.state(), tunnel.status(), std::time(nullptr));
        if (stages.empty() || stages.back() != stage)
            stages.push_back(stage);
        Sleep(50);
    }
    return stages;
}

} // namespace

TEST_CASE(tunnelServiceRunsUntilConnectedAndIsGoneAfterStop)
{
    const Cleanup cleanup(L"korvitest0");
    TunnelService tunnel(options(L"korvitest0"));
    REQUIRE_EQ(tunnel.state(), ServiceState::notInstalled);

    tunnel.start(kConfig);
    CHECK_EQ(tunnel.serviceName(), std::wstring(L"WireGuardTunnel$korvitest0"));
    CHECK(fileExists(tunnel.configPath()));
    CHECK_EQ(tunnel.state(), ServiceState::running);

    const std::vector<TunnelStage> stages = followUntil(tunnel, TunnelStage::connected);
    REQUIRE(!stages.empty());
    CHECK_EQ(stages.front(), TunnelStage::connecting);
    CHECK_EQ(stages.back(), TunnelStage::connected);
    CHECK_EQ(stages.size(), size_t(2));

    const std::optional<TunnelStatus> status = tunnel.status();
    REQUIRE(status.has_value());
    CHECK_EQ(status->peers, 1);
    CHECK(status->txBytes > 0);

    tunnel.stop();
    CHECK_EQ(tunnel.state(), ServiceState::notInstalled);
    CHECK(!fileExists(tunnel.configPath()));
    CHECK(!tunnel.status().has_value());
    // Stopping again has nothing to do.
    tunnel.stop();
}

TEST_CASE(startReplacesAServiceLeftByAnEarlierRun)
{
    const Cleanup cleanup(L"korvitest1");
    TunnelService earlier(options(L"korvitest1"));
    earlier.start(kConfig);
    REQUIRE_EQ(earlier.state(), ServiceState::running);

    TunnelService again(options(L"korvitest1"));
    again.start(kConfig);
    CHECK_EQ(again.state(), ServiceState::running);
    CHECK_EQ(followUntil(again, TunnelStage::connected).back(), TunnelStage::connected);
    again.stop();
    CHECK_EQ(again.state(), ServiceState::notInstalled);
}

TEST_CASE(aTunnelThatFailsToStartLeavesNothingBehind)
{
    const Cleanup cleanup(L"korvitest2");
    TunnelService tunnel(options(L"korvitest2"));
    std::string failure;
    try {
        tunnel.start("[Peer]\nPublicKey = uF2a/oEtRUTm6qRFmk7IhQlxPO6h4dWvwDKRb+mKsRs=\n");
    } catch (const std::exception &error) {
        failure = error.what();
    }
    CHECK_EQ(failure, std::string("Failed to start the service WireGuardTunnel$korvitest2: it stopped with the tunnel's error 2."));
    CHECK_EQ(tunnel.state(), ServiceState::notInstalled);
    CHECK(!fileExists(tunnel.configPath()));
}

TEST_CASE(invalidInterfaceNamesAreRefusedBeforeAnythingHappens)
{
    bool refused = false;
    try {
        TunnelService tunnel(options(L"bad name"));
    } catch (const std::invalid_argument &error) {
        refused = std::string(error.what()) == "Invalid interface name: bad name";
    }
    CHECK(refused);
}
