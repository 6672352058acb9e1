#pragma once

#include "demo_panel.h"

#include <QProcess>
#include <QString>

#include <memory>

// A wireguard-go peer in its own network namespace, joined to the host by a
// veth pair. Only the demo tunnel subnet is routed through it. Needs root.
class DemoPeer
{
public:
    explicit DemoPeer(const DemoNetwork &network, QString runtimeFolder);
    ~DemoPeer();
    DemoPeer(const DemoPeer &) = delete;
    DemoPeer &operator=(const DemoPeer &) = delete;

    // Throws std::runtime_error with the failing command's output; whatever
    // was set up is removed again by the destructor.
    void start();

    static bool canRun(QString *reason);

private:
    void removeLeftovers();

    const DemoNetwork &m_network;
    QString m_runtimeFolder;
    std::unique_ptr<QProcess> m_wireguard;
};
