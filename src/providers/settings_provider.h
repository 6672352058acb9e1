#pragma once

#include <QCoroTask>
#include <QObject>

class StorageService;
class VpnService;

// The user's settings beyond the session: for now "Block traffic when the VPN
// drops", kept in the preferences and applied to the tunnel.
class SettingsProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool blockWhenDisconnected READ blockWhenDisconnected NOTIFY changed)

public:
    SettingsProvider(StorageService &store, VpnService &vpn, QObject *parent = nullptr);

    bool blockWhenDisconnected() const { return m_blockWhenDisconnected; }

    // Reads the stored settings and applies them to the tunnel.
    QCoro::Task<> load();
    // Stores the setting and applies it; fails with the store's or the
    // tunnel's failure, the setting then unchanged.
    QCoro::Task<> setBlockWhenDisconnected(bool on);

Q_SIGNALS:
    void changed();

private:
    StorageService &m_store;
    VpnService &m_vpn;
    bool m_blockWhenDisconnected = false;
};
