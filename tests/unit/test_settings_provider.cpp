// The kill switch setting: kept in the real preferences file and handed to
// the tunnel; a tunnel that cannot follow it leaves it unchanged.
#include "platform_factory.h"
#include "run_task.h"
#include "settings_provider.h"
#include "simulated_tunnel.h"
#include "storage_service.h"
#include "vpn_exception.h"
#include "vpn_service.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class SettingsProviderTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Incremented by init before every test, so each test writes its own prefs-N.ini in the shared
    // temporary folder and starts with nothing stored.
    int m_run = 0;

    std::unique_ptr<StorageService> store()
    {
        // Each call opens a new StorageService over the current run's file, so a second call reads
        // what the first one wrote, as a restarted application would.
        return std::make_unique<StorageService>(makeTokenSealer(), m_folder.filePath(u"prefs-%1.ini"_s.arg(m_run)));
    }

private Q_SLOTS:
    void init() { ++m_run; }

    void storedAndApplied()
    {
        auto *tunnel = new SimulatedTunnel;
        VpnService vpn{std::unique_ptr<TunnelComponent>(tunnel)};
        auto prefs = store();
        SettingsProvider settings(*prefs, vpn);
        runTask(settings.load());
        QVERIFY(!settings.blockWhenDisconnected());
        // With nothing stored, loading pushes nothing to the tunnel: the recorded call stays empty
        // rather than becoming false.
        QCOMPARE(tunnel->calls.blockWhenDisconnected, std::nullopt);

        QSignalSpy changed(&settings, &SettingsProvider::changed);
        runTask(settings.setBlockWhenDisconnected(true));
        QVERIFY(settings.blockWhenDisconnected());
        QCOMPARE(changed.count(), 1);
        // One setter call both emits changed once and forwards the value to the tunnel.
        QCOMPARE(tunnel->calls.blockWhenDisconnected, std::optional(true));

        // The next start applies the stored setting to its tunnel.
        auto *next = new SimulatedTunnel;
        VpnService restartedVpn{std::unique_ptr<TunnelComponent>(next)};
        auto restartedPrefs = store();
        SettingsProvider restarted(*restartedPrefs, restartedVpn);
        runTask(restarted.load());
        QVERIFY(restarted.blockWhenDisconnected());
        QCOMPARE(next->calls.blockWhenDisconnected, std::optional(true));
    }

    void refusedByTheTunnelStaysOff()
    {
        SimulatedTunnel::Script script;
        script.blockFailure = u"Blocking traffic when the VPN drops needs the tunnel service."_s;
        VpnService vpn{std::make_unique<SimulatedTunnel>(script)};
        auto prefs = store();
        SettingsProvider settings(*prefs, vpn);
        // The tunnel's scripted blockFailure makes the setter throw VpnException, and the checks
        // after it show that neither the provider nor the preferences file took the new value.
        QVERIFY_THROWS_EXCEPTION(VpnException, runTask(settings.setBlockWhenDisconnected(true)));
        QVERIFY(!settings.blockWhenDisconnected());
        QVERIFY(!runTask(prefs->getBlockWhenDisconnected()));
    }
};

QTEST_GUILESS_MAIN(SettingsProviderTest)
#include "test_settings_provider.moc"
