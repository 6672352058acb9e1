/*
 * Tests the wg-quick backend's helpers. TunnelConfig::wgQuickConfigProblem accepts only the keys a
 * client tunnel uses and names the first offending line; WgQuickTunnel::initialize checks the
 * interface name and keeps its config folder private; wgQuickFailureCause picks one reason out of
 * the command's output; and wgRenewal turns a dump of the live interface into commands that re-add
 * every peer. Each is checked on its returned values or on the folder it leaves behind.
 */
#include "test_vpn_helpers.h"
#include "tunnel_config.h"
#include "wg_quick_tunnel.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using namespace vpntest;

namespace {

// Sets every key a client tunnel uses in each section, so this one row covers the whole accepted
// list.
const QString kGood = u"[Interface]\nPrivateKey = a2V5\nAddress = 10.8.0.2/32, fd00::2/128\nDNS = 10.8.0.1, 1.1.1.1\n"
                      u"MTU = 1360\nListenPort = 51000\nFwMark = 0x1234\nTable = auto\n\n"
                      u"[Peer]\nPublicKey = cGVlcg==\nPresharedKey = cHNr\nEndpoint = 203.0.113.5:51820\n"
                      u"AllowedIPs = 0.0.0.0/0, ::/0\nPersistentKeepalive = 25"_s;

} // namespace

class WgConfigTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accepts_data();
    void accepts();
    void refuses_data();
    void refuses();
    void rejectsInvalidInterfaceNames_data();
    void rejectsInvalidInterfaceNames();
    void keepsItsFolderPrivate();
    void failureCause_data();
    void failureCause();
    void renewalCommands_data();
    void renewalCommands();
};

void WgConfigTest::accepts_data()
{
    QTest::addColumn<QString>("config");
    QTest::newRow("every key a client uses") << kGood;
    // Comments are accepted, including a commented-out PostUp and text after a value, as are CRLF
    // endings and headers or keys in any case.
    QTest::newRow("as the service adjusts it, with comments and CRLF")
        << u"# from the panel\r\n[interface]\r\nDNS = 1.1.1.1, 8.8.8.8\r\nMTU = 1360\r\nprivatekey=a2V5 # mine\r\n"
           u"[PEER]\r\npublickey = cGVlcg==\r\n# PostUp = not a key, a comment\r\nendpoint = 203.0.113.5:51820\r\n"_s;
}

void WgConfigTest::accepts()
{
    QFETCH(QString, config);
    // An empty string means no problem was found.
    QCOMPARE(TunnelConfig::wgQuickConfigProblem(config), QString());
}

void WgConfigTest::refuses_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("reason");

    // Hook keys run shell commands, so they are refused by name; the reason gives a line number
    // counted from 1.
    QTest::newRow("PostUp") << u"[Interface]\nPrivateKey = a2V5\nPostUp = touch /tmp/owned"_s
                            << u"line 3 sets PostUp, a shell command"_s;
    QTest::newRow("PreUp, any case, no spaces") << u"[Interface]\npreup=id"_s << u"line 2 sets PreUp"_s;
    // Spaces and tabs around the key are ignored, so indentation does not hide it.
    QTest::newRow("PreDown, indented with tabs") << u"[Interface]\n\t PreDown\t= id"_s << u"line 2 sets PreDown"_s;
    QTest::newRow("PostDown behind a carriage return")
        << u"[Interface]\r\n\rPostDown\r= id\r"_s << u"line 2 sets PostDown"_s;
    QTest::newRow("PostUp without a value") << u"[Interface]\nPostUp"_s << u"line 2 sets PostUp"_s;
    // Hook keys are refused in either section.
    QTest::newRow("PostUp in the peer section") << u"[Interface]\n[Peer]\nPostUp = id"_s << u"sets PostUp"_s;
    QTest::newRow("SaveConfig") << u"[Interface]\nSaveConfig = true"_s << u"line 2 sets SaveConfig"_s;
    QTest::newRow("unknown key") << u"[Interface]\nPrivateKey = a2V5\nExec = id"_s
                                 << u"line 3 has a key that a client tunnel does not use"_s;
    // A no-break space inside the key makes it an unknown key rather than a match for PostUp.
    QTest::newRow("look-alike key") << u"[Interface]\nPost\u00A0Up = id"_s << u"does not use"_s;
    // Keys are checked per section, so a peer key inside [Interface] is refused.
    QTest::newRow("peer key in the interface") << u"[Interface]\nEndpoint = 203.0.113.5:1"_s << u"does not use"_s;
    QTest::newRow("key before any section") << u"PrivateKey = a2V5\n[Interface]"_s << u"line 1 has a key"_s;
    QTest::newRow("unknown section") << u"[Interface]\n[Hooks]\n"_s << u"line 2 starts an unknown section"_s;
    // A header must stand alone on its line.
    QTest::newRow("header with trailing text")
        << u"[Interface] extra\nPrivateKey = a2V5"_s << u"line 1 starts an unknown section"_s;
    QTest::newRow("line without equals") << u"[Interface]\nPrivateKey a2V5"_s << u"line 2 has no \"=\""_s;
    QTest::newRow("value without key") << u"[Interface]\n = a2V5"_s << u"line 2 has a value without a key"_s;
    // NUL counts as a control character.
    QTest::newRow("control character") << u"[Interface]\nPrivateKey = a2V5\u0000"_s
                                       << u"line 2 contains a control character"_s;
    QTest::newRow("no interface section") << u"[Peer]\nPublicKey = cGVlcg=="_s << u"no [Interface] section"_s;
    // Empty input is refused for having no [Interface] section.
    QTest::newRow("empty") << QString() << u"no [Interface] section"_s;
}

void WgConfigTest::refuses()
{
    QFETCH(QString, config);
    QFETCH(QString, reason);
    const QString problem = TunnelConfig::wgQuickConfigProblem(config);
    // Every refusal begins with this prefix.
    QVERIFY2(problem.startsWith(u"The configuration was refused: "_s), qPrintable(problem));
    QVERIFY2(problem.contains(reason), qPrintable(problem));
    // The refusal must not read as a permission or network problem to the
    // service's classification.
    for (const auto word : {u"admin", u"privilege", u"access", u"denied", u"network", u"service manager"})
        QVERIFY2(!problem.toLower().contains(word), qPrintable(problem));
}

void WgConfigTest::rejectsInvalidInterfaceNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    // A name of sixteen characters is refused.
    QTest::newRow("too long") << u"a23456789012345X"_s;
    QTest::newRow("path") << u"../etc/x"_s;
    QTest::newRow("space") << u"wg 0"_s;
}

void WgConfigTest::rejectsInvalidInterfaceNames()
{
    QFETCH(QString, name);
    QTemporaryDir home;
    WgQuickTunnel tunnel({home.filePath(u"run"_s)});
    const auto failure = run(tunnel.initialize(name));
    QVERIFY(failure);
    // The name is checked before the folder is created.
    QVERIFY(!QFileInfo::exists(home.filePath(u"run"_s)));
}

void WgConfigTest::keepsItsFolderPrivate()
{
    QTemporaryDir home;
    const QString folder = home.filePath(u"run"_s);
    WgQuickTunnel tunnel({folder});
    QVERIFY(!run(tunnel.initialize(u"rozizar"_s)));
    // The config file is named after the interface and sits inside the folder.
    QCOMPARE(tunnel.configPath(), folder + u"/rozizar.conf"_s);
    // Zero-initialised, so any field stat does not fill reads as zero.
    struct stat info {
    };
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
    // Masking with 0777 keeps only the permission bits, which must give access to the owner alone.
    QCOMPARE(info.st_mode & 0777, 0700u);

    // An existing folder that others can read is closed again.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    QVERIFY(!run(tunnel.initialize(u"rozizar"_s)));
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0700u);

    // A symbolic link in its place is refused.
    const QString link = home.filePath(u"link"_s);
    QVERIFY(QFile::link(home.path(), link));
    WgQuickTunnel linked({link});
    // run returns a failure here, because initialize refuses the linked path.
    QVERIFY(run(linked.initialize(u"rozizar"_s)));
}

void WgConfigTest::failureCause_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("cause");
    // Command echoes marked [#] and the closing parse error are passed over, the text after the
    // colon that quotes the key is dropped, and a period is added.
    QTest::newRow("refused key, its value left out")
        << u"[#] ip link add rozizar type wireguard\n[#] wg setconf rozizar /dev/fd/63\n"
           u"Key is not the correct length or format: `Rk2vNq8TzHwYc4LmPd7SbJ0+dummysecret+notrealone='\n"
           u"Configuration parsing error\n[#] ip link delete dev rozizar"_s
        << u"Key is not the correct length or format."_s;
    // The lines of the box-drawn warning are skipped, which leaves the RTNETLINK line.
    QTest::newRow("userspace warning box first")
        << u"[#] ip link add rozizar type wireguard\nRTNETLINK answers: Not supported\n"
           u"┌──────────────────────────────────────────────────┐\n│ Running wireguard-go is not required │\n"
           u"└──────────────────────────────────────────────────┘\n"_s
        << u"RTNETLINK answers: Not supported."_s;
    QTest::newRow("box before the cause")
        << u"┌───┐\n│ WARNING │\n└───┘\n[#] resolvconf -a rozizar\nresolvconf: command not found"_s
        << u"resolvconf: command not found."_s;
    // An error followed by a [!] fallback note counts as recovered, so the later key error is the
    // cause.
    QTest::newRow("recovered failure before the cause")
        << u"[#] ip link add rozizar type wireguard\nError: Unknown device type.\n"
           u"[!] Missing WireGuard kernel module. Falling back to slow userspace implementation.\n"
           u"[#] wireguard-go rozizar\n┌───┐\n│ WARNING │\n└───┘\n[#] wg setconf rozizar /dev/fd/63\n"
           u"Key is not the correct length or format: `abc'\nConfiguration parsing error\n[#] ip link delete dev rozizar"_s
        << u"Key is not the correct length or format."_s;
    // Long causes are cut: 157 characters plus an ellipsis make 160.
    QTest::newRow("long line cut") << QString(300, u'x') << QString(157, u'x') + u"..."_s;
    // When the output holds only command echoes and blank lines, a fixed phrase is returned.
    QTest::newRow("nothing said") << u"[#] ip link add rozizar type wireguard\n\n"_s << u"it gave no reason."_s;
}

void WgConfigTest::failureCause()
{
    QFETCH(QString, output);
    QFETCH(QString, cause);
    QCOMPARE(wgQuickFailureCause(output), cause);
}

void WgConfigTest::renewalCommands_data()
{
    QTest::addColumn<QString>("dump");
    QTest::addColumn<QStringList>("commands"); // arguments, and what goes to stdin after " <- "
    QTest::addColumn<quint64>("received");
    QTest::addColumn<quint64>("sent");
    // The dump's first line describes the interface; each further line is one peer, with public
    // key, preshared key, endpoint, allowed IPs, latest handshake, received, sent and keepalive,
    // separated by tabs.
    const QString device = u"cHJpdmF0ZQ==\tcHVibGlj\t51000\toff\n"_s;
    // The preshared key goes through stdin with a trailing newline, and keepalive 1 is set while
    // the peer is re-added; the real value is restored afterwards.
    QTest::newRow("a peer with everything set")
        << device + u"UEVFUg==\tUFNL\t203.0.113.5:51820\t0.0.0.0/0,::/0\t1700000000\t1200\t3400\t25\n"_s
        << QStringList{u"set rozizar peer UEVFUg== remove peer UEVFUg== preshared-key /dev/stdin "
                       u"endpoint 203.0.113.5:51820 allowed-ips 0.0.0.0/0,::/0 persistent-keepalive 1 <- UFNL\n"_s,
                       u"set rozizar peer UEVFUg== persistent-keepalive 25"_s}
        << quint64(1200) << quint64(3400);
    // Fields marked (none) are left out of the command, and an unset keepalive is restored as off.
    QTest::newRow("a peer with nothing set")
        << device + u"UEVFUg==\t(none)\t(none)\t(none)\t0\t0\t0\toff"_s
        << QStringList{u"set rozizar peer UEVFUg== remove peer UEVFUg== persistent-keepalive 1"_s,
                       u"set rozizar peer UEVFUg== persistent-keepalive off"_s}
        << quint64(0) << quint64(0);
    // Each peer gets its own re-add command, and one final command restores every keepalive; the
    // counts add up, 10+1 received and 20+2 sent.
    QTest::newRow("two peers")
        << device
            + u"QQ==\t(none)\t192.0.2.1:1\t10.0.0.0/24\t0\t10\t20\toff\n"_s
              u"Qg==\t(none)\t[2001:db8::1]:2\t10.0.1.0/24\t0\t1\t2\t5\n"_s
        << QStringList{u"set rozizar peer QQ== remove peer QQ== endpoint 192.0.2.1:1 allowed-ips 10.0.0.0/24 "
                       u"persistent-keepalive 1"_s,
                       u"set rozizar peer Qg== remove peer Qg== endpoint [2001:db8::1]:2 allowed-ips 10.0.1.0/24 "
                       u"persistent-keepalive 1"_s,
                       u"set rozizar peer QQ== persistent-keepalive off peer Qg== persistent-keepalive 5"_s}
        << quint64(11) << quint64(22);
    // Without peers there is nothing to renew and nothing to carry.
    QTest::newRow("no peer") << device << QStringList() << quint64(0) << quint64(0);
}

// Every peer is added afresh without a session, keys stay off the command
// line, and the byte counts the removal resets are carried on.
void WgConfigTest::renewalCommands()
{
    QFETCH(QString, dump);
    QFETCH(QStringList, commands);
    QFETCH(quint64, received);
    QFETCH(quint64, sent);
    const WgRenewal renewal = wgRenewal(u"rozizar"_s, dump);
    QStringList actual;
    // The arguments are joined by spaces, with stdin shown after the marker as Latin-1.
    for (const WgCommand &command : renewal.commands)
        actual.append(command.arguments.join(u' ')
                      + (command.input.isEmpty() ? QString() : u" <- "_s + QString::fromLatin1(command.input)));
    QCOMPARE(actual, commands);
    QCOMPARE(renewal.carriedReceived, received);
    QCOMPARE(renewal.carriedSent, sent);
}

// Generates main with a QCoreApplication for this suite.
QTEST_GUILESS_MAIN(WgConfigTest)
#include "test_vpn_wg_config.moc"
