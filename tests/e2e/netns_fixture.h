#pragma once

// The world of the end-to-end tunnel tests, built by the test process as root
// before the tests run and torn down after them, whatever happened:
//
//   client namespace                     peer namespace
//   veth 192.0.2.1/24  <-------------->  veth 192.0.2.2/24
//   (the tests' WgQuickTunnel)           wireguard-go on UDP 51820, 10.123.0.1/24
//                                        TCP echo listener on 10.123.0.1:7777
//
// Every name carries the process id, so parallel runs do not meet, and
// leftovers of runs that died are removed by the next one.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

class NetnsFixture
{
public:
    explicit NetnsFixture(QString selfPath);
    ~NetnsFixture();
    NetnsFixture(const NetnsFixture &) = delete;
    NetnsFixture &operator=(const NetnsFixture &) = delete;

    // Throws std::runtime_error with the failing command's output.
    void setUp();
    QString clientNamespace() const { return m_clientNs; }
    // What the tests in the client namespace need to know.
    QProcessEnvironment testEnvironment() const;

    // Removes namespaces, folders and sockets of runs whose process is gone.
    static void sweepStale();

private:
    void startPeer();
    void startEcho();
    void tearDown();

    QString m_self;
    QString m_clientNs;
    QString m_peerNs;
    QString m_clientVeth;
    QString m_peerInterface;
    QTemporaryDir m_keys;
    QString m_clientPrivate;
    QString m_peerPublic;
    std::unique_ptr<QProcess> m_peer;
    std::unique_ptr<QProcess> m_echo;
};

// The supervisor half of a program that does its work inside the client
// namespace (root is checked by the caller): checks the tools, builds the
// fixture, runs this program again in the client namespace with the fixture's
// environment and returns that run's exit code; the fixture is torn down after.
int runInClientNamespace(int argc, char **argv, std::chrono::milliseconds limit);

// As root, runInClientNamespace; otherwise the tests are reported skipped
// (exit code 77).
int superviseOrSkip(int argc, char **argv, std::chrono::milliseconds limit);

// Ends a helper process: terminate, then kill when it does not go.
void stopProcess(std::unique_ptr<QProcess> &process);

// The TCP echo listener the fixture starts on the peer's tunnel address:
// `program --echo-server <address> <port>`.
int runEchoServer(int argc, char **argv);

// The inner half: wireguard-go's sockets and openresolv's state live in
// folders that every namespace shares; the inner run gets its own, in the
// private mount namespace that `ip netns exec` gave it (never over the
// supervisor's folders).
bool usePrivateRunFolders();

// The main of a test program that runs in the client namespace: the echo
// listener's part, the supervisor's, or the tests' own.
template<typename Test>
int namespaceTestMain(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--echo-server") == 0)
        return runEchoServer(argc, argv);
    if (!qEnvironmentVariableIsSet("KORVI_E2E_INNER"))
        return superviseOrSkip(argc, argv, std::chrono::seconds(270));
    if (!usePrivateRunFolders())
        return 1;
    QCoreApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
