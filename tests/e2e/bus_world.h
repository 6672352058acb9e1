#pragma once

// A private system bus for the tunnel service's end-to-end tests, built inside
// the client namespace's private mount namespace, so nothing of it reaches the
// machine: a dbus-daemon with the project's bus policy on a socket of its own,
// polkitd on that bus with the project's action and a rule granting one user
// (both on tmpfs mounts over polkit's folders, gone with the namespace), and
// korvi-tunneld as root. Everything is stopped when the world goes away.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class BusWorld
{
public:
    // `grantedUser`: the one user polkit lets manage the tunnel.
    BusWorld(QString serviceProgram, QString grantedUser);
    ~BusWorld();
    BusWorld(const BusWorld &) = delete;
    BusWorld &operator=(const BusWorld &) = delete;

    // Throws std::runtime_error with what went wrong.
    void setUp();
    QString busAddress() const;
    // The environment of a client of the private bus.
    QProcessEnvironment clientEnvironment() const;
    QString folder() const { return m_folder.path(); }

    void startService();
    // SIGTERM, as systemd stops it; the tunnel is left up.
    void stopService();

private:
    QTemporaryDir m_folder;
    QString m_serviceProgram;
    QString m_grantedUser;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_polkit;
    std::unique_ptr<QProcess> m_service;
};
