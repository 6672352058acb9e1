#pragma once

#include "authority.h"

#include <QDBusConnection>

// polkit's answer for the action com.pelm.vpn.manage-tunnel, asked over the
// bus the caller came on, with the caller as a system-bus-name subject.
class PolkitAuthority final : public Authority
{
public:
    explicit PolkitAuthority(QDBusConnection bus);

    QCoro::Task<bool> isAuthorized(QString busName, bool interactive) override;

private:
    QDBusConnection m_bus;
};
