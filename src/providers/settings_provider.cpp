/*
 * Holds the block-when-disconnected setting: load copies the stored value into memory and pushes a
 * true value to the VPN service, and the setter applies a new value to the tunnel before storing
 * it, with changed() emitted only on a real change.
 */
#include "settings_provider.h"

#include "storage_service.h"
#include "vpn_service.h"

SettingsProvider::SettingsProvider(StorageService &store, VpnService &vpn, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_vpn(vpn)
{
}

QCoro::Task<> SettingsProvider::load()
{
    const bool on = co_await m_store.getBlockWhenDisconnected();
    // The member starts false, so loading a stored false emits nothing.
    if (on != m_blockWhenDisconnected) {
        m_blockWhenDisconnected = on;
        Q_EMIT changed();
    }
    // A stored false is not sent to the tunnel at load.
    if (on)
        co_await m_vpn.setBlockWhenDisconnected(true);
}

QCoro::Task<> SettingsProvider::setBlockWhenDisconnected(bool on)
{
    // Applied first: a setting that the tunnel cannot follow is not stored.
    co_await m_vpn.setBlockWhenDisconnected(on);
    co_await m_store.setBlockWhenDisconnected(on);
    if (on != m_blockWhenDisconnected) {
        m_blockWhenDisconnected = on;
        Q_EMIT changed();
    }
}
