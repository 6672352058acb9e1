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
// The panel lists three servers (kUiServers); answer the list with 404 for the
// demonstration servers instead.
// What the harness's panel lists; the private key of their configurations.
extern const QByteArray kUiServers;
extern const QString kUiServerPrivateKey;

class UiHarness
{
public:
    // `holdRequests` holds the start-up requests as the program does, until
    // a first frame (the harness shows none) or the wait for one runs out.
    explicit UiHarness(const QString &preferencesFile, SimulatedTunnel::Script script = {},
                       bool holdRequests = false);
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
