#pragma once

// Shared by the tunnel tests: running a coroutine to its end from a test
// function, reading a failure, and a server record with a given config.

#include "server_model.h"
#include "vpn_exception.h"
#include "vpn_stage.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QString>
#include <QTest>

#include <exception>

namespace vpntest {

// What a start refused for lack of rights says here, on Linux.
inline const QString kAdminMessage =
    QStringLiteral("Connecting needs the VPN tunnel service and the right to manage VPN tunnels.");

inline QCoro::Task<> catching(QCoro::Task<> task, std::exception_ptr *failure)
{
    try {
        co_await task;
    } catch (...) {
        *failure = std::current_exception();
    }
}

// Runs the task to its end in a nested event loop; returns its failure.
inline std::exception_ptr run(QCoro::Task<> task)
{
    std::exception_ptr failure;
    QCoro::waitFor(catching(std::move(task), &failure));
    return failure;
}

// The message of a VpnException, or a description of anything else.
inline QString vpnMessage(const std::exception_ptr &failure)
{
    if (!failure)
        return QStringLiteral("<no failure>");
    try {
        std::rethrow_exception(failure);
    } catch (const VpnException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("<not a VpnException: %1>").arg(QString::fromUtf8(e.what()));
    }
}

// The kind of a VpnException; `other` for anything else.
inline VpnException::Kind vpnKind(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const VpnException &e) {
        return e.kind();
    } catch (...) {
        return VpnException::Kind::other;
    }
}

inline ServerModel serverWithConfig(const QString &config)
{
    ServerModel server;
    server.id = QStringLiteral("de-1");
    server.name = QStringLiteral("Frankfurt");
    server.country = QStringLiteral("Germany");
    server.config = config;
    return server;
}

inline QList<VpnStage> stagesOf(const QSignalSpy &spy)
{
    QList<VpnStage> stages;
    for (const QList<QVariant> &arguments : spy)
        stages.append(arguments.at(0).value<VpnStage>());
    return stages;
}

} // namespace vpntest

Q_DECLARE_METATYPE(VpnException::Kind)
