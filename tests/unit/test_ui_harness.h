#pragma once

#include "app_shell.h"
#include "https_fixture.h"
#include "simulated_tunnel.h"
#include "vpn_stage.h"

#include <QCoroTask>
#include <QString>

#include <memory>

// The real state holders, as the program wires them, over a scripted tunnel
// and a local HTTPS panel, offered to the view-models like the app does.
// Server list requests get 404, so the catalogue holds the demonstration
// servers once the start-up load has ended.
class UiHarness
{
public:
    explicit UiHarness(const QString &preferencesFile, SimulatedTunnel::Script script = {});
    ~UiHarness();
    UiHarness(const UiHarness &) = delete;
    UiHarness &operator=(const UiHarness &) = delete;

    // Waits for the start-up work (session check, server load) to end.
    bool settle();
    // A stored session, restored the way a start restores it.
    void signIn(const QString &email);
    void answerLogin(int status, const QByteArray &body, std::chrono::milliseconds delay = {});
    // The tunnel reports the component stage that maps to `stage`; returns
    // once the connection state shows it.
    bool reportStage(VpnStage stage);
    int serverListRequests() const;

    HttpsFixture server;
    SimulatedTunnel *tunnel = nullptr;
    std::unique_ptr<AppShell> shell;
    ProviderApp *app = nullptr;
};
