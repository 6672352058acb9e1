/*
 * A data-driven QtTest suite for what the screens derive from plain values: timer and spoken
 * texts, stage captions and announcements, traffic lines, tray decisions, search matching,
 * validators, home card and server page states, and title-bar initials. It also paints the drawn
 * items (dashed ring, round flag, box shadow, text glow, spinner, gradient disc, radial glow) into
 * transparent images and probes alpha and colour at chosen points. Each `_data` slot fills a table
 * with one row per case, and QtTest runs the paired slot once per row, with `QFETCH` reading
 * columns by name. The remaining tests check the bundled icon and text fonts and the parsing of
 * renderer names.
 */
#include "app_theme.h"
#include "auth_provider.h"
#include "connection_timer_text.h"
#include "flag_image_provider.h"
#include "gradient_disc.h"
#include "home_screen_model.h"
#include "radial_glow.h"
#include "ring_painter.h"
#include "scene_graph_backend.h"
#include "server_search.h"
#include "server_selection_model.h"
#include "shadow_item.h"
#include "spinner_arc.h"
#include "stage_texts.h"
#include "title_bar_model.h"
#include "traffic_text.h"
#include "tray_model.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include <chrono>
#include <functional>
#include <cmath>
#include <limits>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono;

// Registering the enums lets them be used as test-table columns and read back with `QFETCH`.
Q_DECLARE_METATYPE(VpnStage)
Q_DECLARE_METATYPE(RendererSetting)

namespace {

// Id and name are fixed; tests that show the name set it themselves.
ServerModel server(const QString &country, std::optional<qint64> ping)
{
    ServerModel record;
    record.id = u"s1"_s;
    record.name = u"Server 1"_s;
    record.country = country;
    record.ping = ping;
    return record;
}

} // namespace

// Everything the screens derive from plain values: texts, validators and the
// painted pieces.
class UiPresentationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timerText_data();
    void timerText();
    void twoDigits_data();
    void twoDigits();

    void stageTexts_data();
    void stageTexts();
    void spokenStage_data();
    void spokenStage();
    void spokenDuration_data();
    void spokenDuration();
    void announcements_data();
    void announcements();

    void trafficBytes_data();
    void trafficBytes();
    void trafficLine_data();
    void trafficLine();

    void trayDecisions_data();
    void trayDecisions();
    void trayServerText_data();
    void trayServerText();

    void searchMatches_data();
    void searchMatches();

    void validators_data();
    void validators();

    void cardLook_data();
    void cardLook();
    void cardTexts_data();
    void cardTexts();
    void serverPageBody_data();
    void serverPageBody();

    void accountInitialAndTooltip_data();
    void accountInitialAndTooltip();

    void ringDashCounts_data();
    void ringDashCounts();
    void ringShouldRepaint_data();
    void ringShouldRepaint();
    void ringDrawsEvenlySpacedDashes();
    void ringTooSmallDrawsNothing();

    void roundFlagIsRound();

    void boxShadowReach_data();
    void boxShadowReach();
    void boxShadowIsBlurredShapeInItsColour();
    void hiddenItemIsDrawnWhenShown_data();
    void hiddenItemIsDrawnWhenShown();
    void textGlowFollowsTheText();
    void radialGlowRunsFromCentreToRim();
    void spinnerArcLeavesOneQuarterOpen();
    void gradientDiscShadesCentreToRim();
    void iconNamesDrawOneGlyph_data();
    void iconNamesDrawOneGlyph();
    void textFontCoversLatinAndExtended_data();
    void textFontCoversLatinAndExtended();

    void rendererSetting_data();
    void rendererSetting();
    void softwareRenderers_data();
    void softwareRenderers();
};

// Hours are not wrapped at 24 and can exceed two digits. Fractions are dropped, not rounded: 1 900
// 000 µs shows 00:00:01. In the mixed case, 3 723 s is 1 h 2 min 3 s.
void UiPresentationTest::timerText_data()
{
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << u"00:00:00"_s;
    QTest::newRow("59 s") << qint64(59'000'000) << u"00:00:59"_s;
    QTest::newRow("60 s") << qint64(60'000'000) << u"00:01:00"_s;
    QTest::newRow("1 h") << qint64(3'600'000'000) << u"01:00:00"_s;
    QTest::newRow("25 h, not wrapped") << qint64(25) * 3'600'000'000 << u"25:00:00"_s;
    QTest::newRow("100 h") << qint64(100) * 3'600'000'000 << u"100:00:00"_s;
    QTest::newRow("1.9 s shows whole seconds") << qint64(1'900'000) << u"00:00:01"_s;
    QTest::newRow("mixed") << qint64(3'723'000'000) << u"01:02:03"_s;
}

void UiPresentationTest::timerText()
{
    QFETCH(qint64, micros);
    QFETCH(QString, text);
    // The same instant is checked twice: once as `chrono` microseconds, and once as the double
    // seconds the view passes (1 900 000 µs becomes 1.9).
    QCOMPARE(ConnectionTimerText::format(microseconds(micros)), text);
    // The view hands over seconds.
    QCOMPARE(ConnectionTimerText().text(double(micros) / 1e6), text);
}

void UiPresentationTest::twoDigits_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("text");
    // Each field is padded to two digits and never cut: hours show it best.
    QTest::newRow("0") << qint64(0) << u"00"_s;
    QTest::newRow("7") << qint64(7) << u"07"_s;
    QTest::newRow("42") << qint64(42) << u"42"_s;
    QTest::newRow("123") << qint64(123) << u"123"_s;
}

void UiPresentationTest::twoDigits()
{
    QFETCH(qint64, number);
    QFETCH(QString, text);
    // Whole hours are passed, so only the hour field varies and minutes and seconds stay 00.
    const QString shown = ConnectionTimerText::format(std::chrono::hours(number));
    QCOMPARE(shown, text + u":00:00"_s);
}

// The pill uses fewer states than the caption: authenticating and reconnect read "Connecting...",
// while disconnecting, noConnection and exiting read "Not Protected".
void UiPresentationTest::stageTexts_data()
{
    QTest::addColumn<VpnStage>("stage");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("pill");
    QTest::newRow("disconnected") << VpnStage::disconnected << u"Tap to connect"_s << u"Not Protected"_s;
    QTest::newRow("connecting") << VpnStage::connecting << u"Connecting..."_s << u"Connecting..."_s;
    QTest::newRow("authenticating") << VpnStage::authenticating << u"Authenticating..."_s << u"Connecting..."_s;
    QTest::newRow("connected") << VpnStage::connected << u"Protected"_s << u"Protected"_s;
    QTest::newRow("disconnecting") << VpnStage::disconnecting << u"Disconnecting..."_s << u"Not Protected"_s;
    QTest::newRow("reconnect") << VpnStage::reconnect << u"Reconnecting..."_s << u"Connecting..."_s;
    QTest::newRow("noConnection") << VpnStage::noConnection << u"No Internet"_s << u"Not Protected"_s;
    QTest::newRow("exiting") << VpnStage::exiting << u"Tap to connect"_s << u"Not Protected"_s;
}

void UiPresentationTest::stageTexts()
{
    QFETCH(VpnStage, stage);
    QFETCH(QString, caption);
    QFETCH(QString, pill);
    QCOMPARE(StageTexts::_stageLabel(stage), caption);
    QCOMPARE(StageTexts::_pillLabel(stage), pill);
}

// `elapsed` changes the status only when connected: 312 s gives "5 minutes" and 3 s gives "less
// than a minute". The reconnect row ignores its 40 s. Action text is "Disconnect" in every stage
// that is connected or on its way there.
void UiPresentationTest::spokenStage_data()
{
    QTest::addColumn<VpnStage>("stage");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("status");
    QTest::newRow("disconnected") << VpnStage::disconnected << 0 << u"Connect"_s << u"Not Protected"_s;
    QTest::newRow("connecting") << VpnStage::connecting << 0 << u"Disconnect"_s << u"Connecting..."_s;
    QTest::newRow("authenticating") << VpnStage::authenticating << 0 << u"Disconnect"_s << u"Authenticating..."_s;
    QTest::newRow("connected 5 minutes") << VpnStage::connected << 5 * 60 + 12 << u"Disconnect"_s
                                         << u"Protected, connected for 5 minutes"_s;
    QTest::newRow("connected just now") << VpnStage::connected << 3 << u"Disconnect"_s
                                        << u"Protected, connected for less than a minute"_s;
    QTest::newRow("disconnecting") << VpnStage::disconnecting << 0 << u"Connect"_s << u"Disconnecting..."_s;
    QTest::newRow("reconnect") << VpnStage::reconnect << 40 << u"Disconnect"_s << u"Reconnecting..."_s;
    QTest::newRow("noConnection") << VpnStage::noConnection << 0 << u"Connect"_s << u"Not Protected, No Internet"_s;
    QTest::newRow("exiting") << VpnStage::exiting << 0 << u"Connect"_s << u"Not Protected"_s;
}

void UiPresentationTest::spokenStage()
{
    QFETCH(VpnStage, stage);
    QFETCH(int, elapsed);
    QFETCH(QString, action);
    QFETCH(QString, status);
    QCOMPARE(StageTexts::actionText(stage), action);
    QCOMPARE(StageTexts::spokenStatus(stage, elapsed), status);
}

// Minutes are truncated, so 119 s is "1 minute", and singular and plural follow the count. A zero
// minute part is left out ("1 hour"). Hours do not wrap: 90 300 s is "25 hours 5 minutes".
void UiPresentationTest::spokenDuration_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("words");
    QTest::newRow("0 s") << 0 << u"less than a minute"_s;
    QTest::newRow("59 s") << 59 << u"less than a minute"_s;
    QTest::newRow("60 s") << 60 << u"1 minute"_s;
    QTest::newRow("119 s") << 119 << u"1 minute"_s;
    QTest::newRow("59 min") << 59 * 60 + 59 << u"59 minutes"_s;
    QTest::newRow("1 h") << 3600 << u"1 hour"_s;
    QTest::newRow("1 h 1 min") << 3660 << u"1 hour 1 minute"_s;
    QTest::newRow("25 h 5 min") << 25 * 3600 + 300 << u"25 hours 5 minutes"_s;
}

void UiPresentationTest::spokenDuration()
{
    QFETCH(int, seconds);
    QFETCH(QString, words);
    QCOMPARE(StageTexts::spokenDuration(seconds), words);
}

// A null string means no announcement: entering connecting or disconnecting, no change, and a
// connect that fails straight back to disconnected, which the row name says shows its own message
// instead.
void UiPresentationTest::announcements_data()
{
    QTest::addColumn<VpnStage>("before");
    QTest::addColumn<VpnStage>("after");
    QTest::addColumn<QString>("text");
    QTest::newRow("connected") << VpnStage::connecting << VpnStage::connected << u"Connected, protected"_s;
    QTest::newRow("disconnected by the user") << VpnStage::disconnecting << VpnStage::disconnected
                                              << u"Disconnected, not protected"_s;
    QTest::newRow("dropped") << VpnStage::connected << VpnStage::disconnected << u"Disconnected, not protected"_s;
    QTest::newRow("lost, reconnecting") << VpnStage::connected << VpnStage::reconnect
                                        << u"Connection lost, reconnecting"_s;
    QTest::newRow("no internet") << VpnStage::connected << VpnStage::noConnection << u"No Internet, not protected"_s;
    QTest::newRow("failed connect: its message instead") << VpnStage::connecting << VpnStage::disconnected
                                                         << QString();
    QTest::newRow("connecting") << VpnStage::disconnected << VpnStage::connecting << QString();
    QTest::newRow("disconnecting") << VpnStage::connected << VpnStage::disconnecting << QString();
    QTest::newRow("no change") << VpnStage::connected << VpnStage::connected << QString();
}

void UiPresentationTest::announcements()
{
    QFETCH(VpnStage, before);
    QFETCH(VpnStage, after);
    QFETCH(QString, text);
    QCOMPARE(StageTexts::announcement(before, after), text);
}

// Units step by 1024. Below 10 a unit shows one decimal, and from 10 upward whole numbers. So 10
// 199 B = 9.96 KiB rounds to "10 KiB", and 1 048 575 B (1023.999 KiB) shows as "1.0 MiB", not
// "1024 KiB". TiB is the largest unit.
void UiPresentationTest::trafficBytes_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << quint64(0) << u"0 B"_s;
    QTest::newRow("below a KiB") << quint64(1023) << u"1023 B"_s;
    QTest::newRow("one KiB") << quint64(1024) << u"1.0 KiB"_s;
    QTest::newRow("340 KiB") << quint64(340 * 1024 + 100) << u"340 KiB"_s;
    QTest::newRow("9.96 KiB rounds to whole") << quint64(10199) << u"10 KiB"_s;
    // 1.2 × 1 048 576 truncates to 1 258 291 bytes.
    QTest::newRow("1.2 MiB") << quint64(1.2 * 1024 * 1024) << u"1.2 MiB"_s;
    QTest::newRow("just below a MiB") << quint64(1024 * 1024 - 1) << u"1.0 MiB"_s;
    QTest::newRow("12 GiB") << quint64(12) * 1024 * 1024 * 1024 << u"12 GiB"_s;
    QTest::newRow("past TiB stays TiB") << quint64(5000) * 1024 * 1024 * 1024 * 1024 << u"5000 TiB"_s;
}

void UiPresentationTest::trafficBytes()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(TrafficText::bytes(bytes), text);
}

// Handshake age is in seconds and is truncated per unit: 150 s is "2 min" and 7300 s is "2 h". A
// negative age, with the peer's clock ahead, shows as 0 s. The value −1 000 000 leaves the
// handshake unset.
void UiPresentationTest::trafficLine_data()
{
    QTest::addColumn<quint64>("received");
    QTest::addColumn<quint64>("sent");
    QTest::addColumn<int>("handshakeAge");
    QTest::addColumn<QString>("line");
    const quint64 mib = 1024 * 1024;
    QTest::newRow("the usual") << quint64(1.2 * mib) << quint64(340 * 1024) << 12
                               << u"\u2193 1.2 MiB  \u2191 340 KiB \u00b7 handshake 12 s ago"_s;
    QTest::newRow("minutes") << quint64(0) << quint64(0) << 150 << u"\u2193 0 B  \u2191 0 B \u00b7 handshake 2 min ago"_s;
    QTest::newRow("hours") << quint64(5) << quint64(7) << 7300 << u"\u2193 5 B  \u2191 7 B \u00b7 handshake 2 h ago"_s;
    QTest::newRow("clock behind the peer") << quint64(0) << quint64(0) << -3
                                           << u"\u2193 0 B  \u2191 0 B \u00b7 handshake 0 s ago"_s;
    QTest::newRow("no handshake yet") << quint64(0) << quint64(92) << -1000000
                                      << u"\u2193 0 B  \u2191 92 B \u00b7 no handshake yet"_s;
}

void UiPresentationTest::trafficLine()
{
    QFETCH(quint64, received);
    QFETCH(quint64, sent);
    QFETCH(int, handshakeAge);
    QFETCH(QString, line);
    // A fixed `now` keeps every age exact and independent of the test machine's clock.
    const QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    TunnelTraffic traffic;
    traffic.received = received;
    traffic.sent = sent;
    // The handshake time is `now` minus the age; for −3 it lies 3 s in the future.
    if (handshakeAge != -1000000)
        traffic.latestHandshake = now.addSecs(-handshakeAge);
    QCOMPARE(TrafficText::line(traffic, now), line);
}

// The tooltip is built from lines: the product line, then the status, then the server or "No
// server selected". Only when connected does it add the elapsed time as HH:MM:SS, so 3725 s gives
// 01:02:05. The three looks map to three icon files.
void UiPresentationTest::trayDecisions_data()
{
    using Look = TrayModel::Look;
    QTest::addColumn<VpnStage>("stage");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<bool>("withServer");
    QTest::addColumn<Look>("look");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("tooltip");
    const QString product = u"PELM Ruzuvodoz VPN\n"_s;
    QTest::newRow("disconnected, no server")
        << VpnStage::disconnected << 0 << false << Look::NotProtected << u"qrc:/assets/tray/not-protected.svg"_s
        << product + u"Not Protected\nNo server selected"_s;
    QTest::newRow("connecting") << VpnStage::connecting << 0 << true << Look::Connecting
                                << u"qrc:/assets/tray/connecting.svg"_s
                                << product + u"Connecting...\nServer: Germany \u2014 Frankfurt"_s;
    QTest::newRow("connected, with its time")
        << VpnStage::connected << 3725 << true << Look::Protected << u"qrc:/assets/tray/protected.svg"_s
        << product + u"Protected\nServer: Germany \u2014 Frankfurt\nConnected for 01:02:05"_s;
    QTest::newRow("reconnecting") << VpnStage::reconnect << 0 << true << Look::Connecting
                                  << u"qrc:/assets/tray/connecting.svg"_s
                                  << product + u"Reconnecting...\nServer: Germany \u2014 Frankfurt"_s;
    QTest::newRow("disconnecting") << VpnStage::disconnecting << 0 << true << Look::Connecting
                                   << u"qrc:/assets/tray/connecting.svg"_s
                                   << product + u"Disconnecting...\nServer: Germany \u2014 Frankfurt"_s;
    QTest::newRow("no internet") << VpnStage::noConnection << 0 << true << Look::NotProtected
                                 << u"qrc:/assets/tray/not-protected.svg"_s
                                 << product + u"Not Protected, No Internet\nServer: Germany \u2014 Frankfurt"_s;
}

void UiPresentationTest::trayDecisions()
{
    QFETCH(VpnStage, stage);
    QFETCH(int, elapsed);
    QFETCH(bool, withServer);
    QFETCH(TrayModel::Look, look);
    QFETCH(QString, icon);
    QFETCH(QString, tooltip);
    // The ping is irrelevant here; the name is set so the server line reads "country — name".
    ServerModel frankfurt = server(u"Germany"_s, 24);
    frankfurt.name = u"Frankfurt"_s;
    QCOMPARE(TrayModel::lookFor(stage), look);
    QCOMPARE(TrayModel::iconSourceFor(look), icon);
    // After this, `mid(3)` drops "qrc" from the URL, leaving a ":/assets/…" resource path that
    // `QImage` can load directly.
    QCOMPARE(TrayModel::tooltipFor(stage, withServer ? std::optional(frankfurt) : std::nullopt, elapsed), tooltip);
    // The icon's image exists.
    QVERIFY(!QImage(icon.mid(3)).isNull());
}

// When the name is empty or equals the country, only the country is shown.
void UiPresentationTest::trayServerText_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("country and name") << u"Finland"_s << u"Helsinki"_s << u"Server: Finland \u2014 Helsinki"_s;
    QTest::newRow("name repeats the country") << u"Japan"_s << u"Japan"_s << u"Server: Japan"_s;
    QTest::newRow("no name") << u"Japan"_s << QString() << u"Server: Japan"_s;
}

void UiPresentationTest::trayServerText()
{
    QFETCH(QString, country);
    QFETCH(QString, name);
    QFETCH(QString, text);
    ServerModel record = server(country, std::nullopt);
    record.name = name;
    QCOMPARE(TrayModel::serverTextFor(record), text);
}

// A blank query matches everything. Matching ignores case and accents, whether precomposed or
// decomposed, and drops flag emoji on both sides. The query splits into words, and each word must
// occur in the name or the country; a word may not span the two fields joined together.
void UiPresentationTest::searchMatches_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("matches");
    QTest::newRow("empty query") << QString() << u"Frankfurt"_s << u"Germany"_s << true;
    QTest::newRow("blank query") << u"   "_s << u"Frankfurt"_s << u"Germany"_s << true;
    QTest::newRow("by name, any case") << u"FRANK"_s << u"Frankfurt"_s << u"Germany"_s << true;
    QTest::newRow("by country") << u"germ"_s << u"Frankfurt"_s << u"Germany"_s << true;
    QTest::newRow("neither") << u"oslo"_s << u"Frankfurt"_s << u"Germany"_s << false;
    QTest::newRow("accent in the name") << u"zurich"_s << u"Z\u00fcrich"_s << u"Switzerland"_s << true;
    QTest::newRow("accent in the query") << u"S\u00e3o"_s << u"Sao Paulo"_s << u"Brazil"_s << true;
    QTest::newRow("decomposed accent in the name") << u"malmo"_s << u"Malmo\u0308"_s << u"Sweden"_s << true;
    QTest::newRow("flag emoji ignored") << u"united states"_s << u"New York"_s << u"\U0001F1FA\U0001F1F8 United States"_s
                                        << true;
    QTest::newRow("flag emoji in the query ignored") << u"\U0001F1EF\U0001F1F5 tokyo"_s << u"Tokyo"_s << u"Japan"_s
                                                     << true;
    QTest::newRow("words across name and country") << u"frankfurt germany"_s << u"Frankfurt"_s << u"Germany"_s << true;
    QTest::newRow("every word must match") << u"frankfurt france"_s << u"Frankfurt"_s << u"Germany"_s << false;
    QTest::newRow("not across the two fields") << u"furtger"_s << u"Frankfurt"_s << u"Germany"_s << false;
}

void UiPresentationTest::searchMatches()
{
    QFETCH(QString, query);
    QFETCH(QString, name);
    QFETCH(QString, country);
    QFETCH(bool, matches);
    QCOMPARE(ServerSearch::matches(query, name, country), matches);
}

// The e-mail check needs only non-blank text containing '@', so "a@" and "@" pass. The password
// needs only to be non-empty, so three spaces pass.
void UiPresentationTest::validators_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("emailError");
    QTest::addColumn<QString>("passwordError");
    QTest::newRow("both empty") << QString() << QString() << u"Email is required"_s << u"Password is required"_s;
    QTest::newRow("blank e-mail") << u"   "_s << u"x"_s << u"Email is required"_s << QString();
    QTest::newRow("abc") << u"abc"_s << u"x"_s << u"Enter a valid email address"_s << QString();
    QTest::newRow("a@ passes") << u"a@"_s << u"x"_s << QString() << QString();
    QTest::newRow("only @ passes") << u"@"_s << u"x"_s << QString() << QString();
    QTest::newRow("three blanks are a password") << u"user@example.org"_s << u"   "_s << QString() << QString();
}

void UiPresentationTest::validators()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, emailError);
    QFETCH(QString, passwordError);
    QCOMPARE(AuthProvider::validateEmail(email), emailError);
    QCOMPARE(AuthProvider::validatePassword(password), passwordError);
}

// Loading takes priority over the sign-in card when both hold.
void UiPresentationTest::cardLook_data()
{
    using Look = HomeScreenModel::CardLook;
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("authRequired");
    QTest::addColumn<Look>("look");
    QTest::newRow("idle") << false << false << Look::Server;
    QTest::newRow("loading") << true << false << Look::Loading;
    QTest::newRow("sign-in required") << false << true << Look::SignIn;
    QTest::newRow("loading wins over sign-in") << true << true << Look::Loading;
}

void UiPresentationTest::cardLook()
{
    QFETCH(bool, loading);
    QFETCH(bool, authRequired);
    QFETCH(HomeScreenModel::CardLook, look);
    QCOMPARE(HomeScreenModel::cardLookFor(loading, authRequired), look);
}

// A ping of 0 shows as "0 ms", which is distinct from a missing ping shown as a dash. Flag emoji
// stay in the title.
void UiPresentationTest::cardTexts_data()
{
    QTest::addColumn<std::optional<ServerModel>>("chosen");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("pingLine");
    QTest::newRow("no server") << std::optional<ServerModel>() << u"Select a Server"_s << u"Ping: \u2014"_s;
    QTest::newRow("server with ping") << std::optional(server(u"Norway"_s, 18)) << u"Norway"_s << u"Ping: 18 ms"_s;
    QTest::newRow("ping of zero") << std::optional(server(u"Norway"_s, 0)) << u"Norway"_s << u"Ping: 0 ms"_s;
    QTest::newRow("no ping") << std::optional(server(u"Italy"_s, std::nullopt)) << u"Italy"_s << u"Ping: \u2014"_s;
    QTest::newRow("emoji kept in the title")
        << std::optional(server(u"\U0001F1FA\U0001F1F8 United States"_s, 42)) << u"\U0001F1FA\U0001F1F8 United States"_s
        << u"Ping: 42 ms"_s;
}

void UiPresentationTest::cardTexts()
{
    QFETCH(std::optional<ServerModel>, chosen);
    QFETCH(QString, title);
    QFETCH(QString, pingLine);
    QCOMPARE(HomeScreenModel::cardTitleFor(chosen), title);
    QCOMPARE(HomeScreenModel::pingLineFor(chosen), pingLine);
}

// The spinner shows only while loading with nothing listed yet. A reload keeps an existing list on
// screen. An empty search result shows NoMatch even during a reload.
void UiPresentationTest::serverPageBody_data()
{
    using Body = ServerSelectionModel::BodyState;
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("hasServers");
    QTest::addColumn<bool>("hasMatches");
    QTest::addColumn<Body>("body");
    QTest::newRow("first load, empty") << true << false << false << Body::Progress;
    QTest::newRow("reload keeps the list") << true << true << true << Body::List;
    QTest::newRow("listed") << false << true << true << Body::List;
    QTest::newRow("ended empty") << false << false << false << Body::Empty;
    QTest::newRow("search matches nothing") << false << true << false << Body::NoMatch;
    QTest::newRow("search matches nothing while reloading") << true << true << false << Body::NoMatch;
}

void UiPresentationTest::serverPageBody()
{
    QFETCH(bool, loading);
    QFETCH(bool, hasServers);
    QFETCH(bool, hasMatches);
    QFETCH(ServerSelectionModel::BodyState, body);
    QCOMPARE(ServerSelectionModel::bodyStateFor(loading, hasServers, hasMatches), body);
}

// The first letter is upper-cased. An empty address gives "U" and an empty tooltip, while a
// missing one gives "U" and "Account".
void UiPresentationTest::accountInitialAndTooltip_data()
{
    QTest::addColumn<std::optional<QString>>("email");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("lower-case address") << std::optional(u"zoe@example.org"_s) << u"Z"_s << u"zoe@example.org"_s;
    QTest::newRow("empty address") << std::optional(QString()) << u"U"_s << QString();
    QTest::newRow("no address") << std::optional<QString>() << u"U"_s << u"Account"_s;
}

void UiPresentationTest::accountInitialAndTooltip()
{
    QFETCH(std::optional<QString>, email);
    QFETCH(QString, initial);
    QFETCH(QString, tooltip);
    QCOMPARE(TitleBarModel::initialFor(email), initial);
    QCOMPARE(TitleBarModel::tooltipFor(email), tooltip);
}

// The counts fit the floor of 2πr / (dash + gap) with r = canvas / 2. For the outer ring, 722.6 /
// 60 = 12.04 gives 12. For the inner ring, 612.6 / 35 = 17.5 gives 17. For canvas 10, 31.4 / 60
// gives 0.
void UiPresentationTest::ringDashCounts_data()
{
    QTest::addColumn<qreal>("canvas");
    QTest::addColumn<qreal>("dash");
    QTest::addColumn<qreal>("gap");
    QTest::addColumn<int>("count");
    QTest::newRow("outer ring") << qreal(230) << qreal(20) << qreal(40) << 12;
    QTest::newRow("inner ring") << qreal(195) << qreal(10) << qreal(25) << 17;
    QTest::newRow("too small for one dash and gap") << qreal(10) << qreal(20) << qreal(40) << 0;
}

void UiPresentationTest::ringDashCounts()
{
    QFETCH(qreal, canvas);
    QFETCH(qreal, dash);
    QFETCH(qreal, gap);
    QFETCH(int, count);
    // Arguments are colour, stroke width, dash and gap, as the other ring tests use them.
    RingPainter painter{Qt::white, 1.5, dash, gap};
    QCOMPARE(painter.dashCount(canvas / 2), count);
}

// NaN widths must still force a repaint even though NaN never equals NaN, so an unequal comparison
// alone would not decide it.
void UiPresentationTest::ringShouldRepaint_data()
{
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    QTest::addColumn<QColor>("oldColor");
    QTest::addColumn<qreal>("oldWidth");
    QTest::addColumn<qreal>("newWidth");
    QTest::addColumn<bool>("repaint");
    QTest::newRow("same values") << QColor(Qt::white) << qreal(1.5) << qreal(1.5) << false;
    QTest::newRow("colour differs") << QColor(Qt::red) << qreal(1.5) << qreal(1.5) << true;
    QTest::newRow("width differs") << QColor(Qt::white) << qreal(1) << qreal(1.5) << true;
    QTest::newRow("width not a number") << QColor(Qt::white) << nan << nan << true;
}

void UiPresentationTest::ringShouldRepaint()
{
    QFETCH(QColor, oldColor);
    QFETCH(qreal, oldWidth);
    QFETCH(qreal, newWidth);
    QFETCH(bool, repaint);
    const RingPainter before{oldColor, oldWidth, 20, 40};
    // Dash and gap are deliberately not compared.
    const RingPainter after{Qt::white, newWidth, 10, 25};
    QCOMPARE(after.shouldRepaint(before), repaint);
}

namespace {
// Counts pixels with any coverage at all, however faint.
int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}
} // namespace

void UiPresentationTest::ringDrawsEvenlySpacedDashes()
{
    // Sample the circle of the outer ring: 12 dashes of about 10 degrees every
    // 30 degrees means runs of ink and gaps alternate twelve times.
    QImage image(230, 230, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter canvas(&image);
        RingPainter{Qt::white, 3, 20, 40}.paint(canvas, image.size());
    }
    int runs = 0;
    int inked = 0;
    bool previous = false;
    for (int step = 0; step < 3600; ++step) {
        // 3600 samples at 0.1° steps on a circle of radius 114 around the image centre at 115;
        // `qBound` keeps each sample inside the 230-pixel image.
        const double angle = step / 10.0 * M_PI / 180.0;
        const int x = qBound(0, int(std::lround(115 + 114 * std::cos(angle))), 229);
        const int y = qBound(0, int(std::lround(115 + 114 * std::sin(angle))), 229);
        // Anti-aliased edges: a dash is where the stroke covers the
        // neighbourhood of the sample.
        int alpha = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                alpha = qMax(alpha, qAlpha(image.pixel(qBound(0, x + dx, 229), qBound(0, y + dy, 229))));
        // A 3×3 neighbourhood with alpha above 100 of 255 counts as ink, so anti-aliased dash ends
        // are not split into extra runs.
        const bool ink = alpha > 100;
        if (ink && !previous)
            ++runs;
        inked += ink ? 1 : 0;
        previous = ink;
    }
    // The first dash starts at angle 0, so a run may wrap around the start.
    QVERIFY2(runs == 12 || runs == 13, qPrintable(u"runs: %1"_s.arg(runs)));
    // About a third of the circle carries ink (10 of every 30 degrees).
    QVERIFY2(inked > 3600 / 3 - 200 && inked < 3600 / 3 + 300, qPrintable(u"inked: %1"_s.arg(inked)));
}

// With radius 5 the dash count is 0, so nothing may be drawn at all.
void UiPresentationTest::ringTooSmallDrawsNothing()
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter canvas(&image);
        RingPainter{Qt::white, 2, 20, 40}.paint(canvas, image.size());
    }
    QCOMPARE(opaquePixels(image), 0);
}

void UiPresentationTest::roundFlagIsRound()
{
    const QImage flag = FlagImageProvider::renderRound(u"us"_s, 96);
    QCOMPARE(flag.size(), QSize(96, 96));
    // Corners are outside the circle, the centre is painted.
    QCOMPARE(qAlpha(flag.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(flag.pixel(95, 95)), 0);
    QCOMPARE(qAlpha(flag.pixel(48, 48)), 255);
    // The bundled flag was drawn, not the plain disc of an unknown code.
    QVERIFY(flag.pixelColor(48, 48) != AppTheme::textMuted());
    // Edges are smoothed: some pixels are partly covered.
    bool partial = false;
    // Row 20 crosses the circle of radius 48, so its anti-aliased edge pixels lie on this scan.
    for (int x = 0; x < 96 && !partial; ++x) {
        const int alpha = qAlpha(flag.pixel(x, 20));
        partial = alpha > 0 && alpha < 255;
    }
    QVERIFY(partial);
}

namespace {
// The image pixel under a point of the item, whatever the image's resolution.
QPoint pixelAt(const QImage &image, QPointF origin, QPointF itemPoint)
{
    // Converts item coordinates to image pixels: subtract the image's origin, scale by its pixel
    // ratio, then floor. For example, item x 84 with origin −30 at ratio 0.5 gives pixel 57.
    const QPointF pixel = (itemPoint - origin) * image.devicePixelRatio();
    return QPoint(qFloor(pixel.x()), qFloor(pixel.y()));
}

int alphaAt(const QImage &image, QPointF origin, QPointF itemPoint)
{
    return qAlpha(image.pixel(pixelAt(image, origin, itemPoint)));
}
} // namespace

// The margins follow ceil(3σ) plus any positive spread. Blur 12 gives σ 7.43, so 23. Blur 16 gives
// σ 9.74, so 30. Blur 28 gives σ 16.67, so 50 + 2 = 52. Blur 40 gives σ 23.59, so 71, and the
// negative spread adds nothing. For scales, blur 12 at ratio 1 has σ below 8 and keeps full
// resolution, while at ratio 2 its σ of 14.9 device pixels halves the image back to 1.
void UiPresentationTest::boxShadowReach_data()
{
    QTest::addColumn<qreal>("blur");
    QTest::addColumn<qreal>("spread");
    QTest::addColumn<QPointF>("offset");
    // Three sigmas of the blur, plus a positive spread, on every side.
    QTest::addColumn<qreal>("margin");
    // Image pixels per item pixel at ratios 1 and 2: a blur of sigma 8 or
    // more device pixels is computed at half the resolution.
    QTest::addColumn<QList<qreal>>("scales");

    // sigma = 0.57735 x blur + 0.5
    QTest::newRow("card, 6 down") << 12.0 << 0.0 << QPointF(0, 6) << 23.0 << QList<qreal>{1, 1};
    QTest::newRow("drop shadow, 8 down") << 16.0 << 0.0 << QPointF(0, 8) << 30.0 << QList<qreal>{0.5, 1};
    QTest::newRow("glow, spread 2") << 28.0 << 2.0 << QPointF() << 52.0 << QList<qreal>{0.5, 1};
    QTest::newRow("glow, spread -4") << 40.0 << -4.0 << QPointF() << 71.0 << QList<qreal>{0.5, 1};
}

void UiPresentationTest::boxShadowReach()
{
    QFETCH(qreal, blur);
    QFETCH(qreal, spread);
    QFETCH(QPointF, offset);
    QFETCH(qreal, margin);
    QFETCH(QList<qreal>, scales);

    BoxShadow shadow;
    shadow.setSize(QSizeF(168, 168));
    shadow.setCornerRadius(84);
    shadow.setBlurRadius(blur);
    shadow.setSpreadRadius(spread);
    shadow.setOffsetX(offset.x());
    shadow.setOffsetY(offset.y());
    shadow.setColor(Qt::black);

    for (const qreal ratio : {1.0, 2.0}) {
        QPointF origin;
        const QImage image = shadow.render(ratio, &origin);
        const qreal scale = scales.at(ratio == 1.0 ? 0 : 1);
        // The image's top-left in item coordinates: the margin outward, then moved by the offset.
        QCOMPARE(origin, QPointF(-margin, -margin) + offset);
        QCOMPARE(image.devicePixelRatio(), scale);
        // For the card at ratio 1, the image is (168 + 46) × 1 = 214 pixels square.
        QCOMPARE(image.size(), QSize(qCeil((168 + 2 * margin) * scale), qCeil((168 + 2 * margin) * scale)));
        // Drawn over the item's size and margins whatever its resolution.
        QVERIFY(qAbs(image.deviceIndependentSize().width() - (168 + 2 * margin)) < 2);
    }

    // The shadow fades out before the edge of its image.
    QPointF origin;
    const QImage image = shadow.render(1, &origin);
    // The left-middle and bottom-middle edge pixels lie at least 3σ outside the shape, so they
    // must be fully clear.
    QCOMPARE(qAlpha(image.pixel(0, image.height() / 2)), 0);
    QCOMPARE(qAlpha(image.pixel(image.width() / 2, image.height() - 1)), 0);
    // Under the middle of the shape it is (all but) solid.
    QVERIFY(alphaAt(image, origin, QPointF(84, 84) + offset) >= 250);
}

void UiPresentationTest::boxShadowIsBlurredShapeInItsColour()
{
    BoxShadow shadow;
    shadow.setSize(QSizeF(200, 100));
    shadow.setCornerRadius(0);
    shadow.setBlurRadius(20);
    const QColor colour = QColor::fromRgba(0x8C00F5D4); // accent at 55 %
    shadow.setColor(colour);

    QPointF origin;
    const QImage image = shadow.render(1, &origin);
    // Solid inside in the colour's own opacity, half way at the shape's
    // edge, a little outside it and nothing three sigmas away.
    const QColor middle = image.pixelColor(pixelAt(image, origin, QPointF(100, 50)));
    for (const auto &[got, want] : {std::pair{middle.red(), colour.red()}, std::pair{middle.green(), colour.green()},
                                    std::pair{middle.blue(), colour.blue()}, std::pair{middle.alpha(), colour.alpha()}})
        QVERIFY2(qAbs(got - want) <= 2, qPrintable(middle.name(QColor::HexArgb)));
    // A blurred edge reaches half the colour's opacity exactly at the shape's boundary, x = 200,
    // within ±8.
    const int edge = alphaAt(image, origin, QPointF(200, 50));
    QVERIFY2(qAbs(edge - colour.alpha() / 2) <= 8, qPrintable(QString::number(edge)));
    // Twelve pixels out, about one σ (0.57735 × 20 + 0.5 ≈ 12.05), the alpha must be weaker than
    // half the edge value but not zero.
    const int outside = alphaAt(image, origin, QPointF(212, 50));
    QVERIFY2(outside > 0 && outside < edge / 2, qPrintable(QString::number(outside)));
    // 36 pixels is about 3σ, where the blur must have faded to nothing.
    QCOMPARE(alphaAt(image, origin, QPointF(200 + 36, 50)), 0);

    // Spreading grows the shape: its edge moves out by the spread.
    shadow.setSpreadRadius(10);
    const QImage spread = shadow.render(1, &origin);
    // A spread of 10 moves the half-opacity point from x = 200 to x = 210.
    QVERIFY(qAbs(alphaAt(spread, origin, QPointF(210, 50)) - colour.alpha() / 2) <= 8);

    // A fully transparent shadow draws nothing at all.
    shadow.setColor(Qt::transparent);
    // With a fully transparent colour, the render returns a null image rather than an empty one.
    QVERIFY(shadow.render(1, &origin).isNull());
}

void UiPresentationTest::textGlowFollowsTheText()
{
    QFont font(u"monospace"_s);
    font.setPixelSize(44);
    TextGlow glow;
    glow.setFont(font);
    glow.setSize(QSizeF(300, 60));
    glow.setBlurRadius(20);
    glow.setColor(Qt::white);

    QPointF origin;
    glow.setText(u"00:00:03"_s);
    // The item is 300 × 60 with 44-pixel text. The lower point checked below lies mid-height
    // inside the item, and the other lies 30 pixels above it.
    const QImage lit = glow.render(1, &origin);
    QVERIFY(opaquePixels(lit) > 0);
    // The glow is strongest over the glyphs, not around the empty item.
    QVERIFY(alphaAt(lit, origin, QPointF(60, 30)) > alphaAt(lit, origin, QPointF(60, -30)));

    glow.setText(QString());
    // Empty text leaves nothing to blur, so the image has no coverage.
    QCOMPARE(opaquePixels(glow.render(1, &origin)), 0);
}

namespace {
// What a painted item draws over a transparent image of its size.
QImage paintedImage(QQuickPaintedItem &item)
{
    // `paint` is called directly, without a window or scene graph, over a transparent image the
    // size of the item.
    QImage image(item.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}
} // namespace

// In a 36-pixel box with a 2.5 stroke, the ring runs near radius 16.75 around (18, 18). The point
// (29, 6) lies on that circle between 12 and 3 o'clock, in the open quarter.
void UiPresentationTest::spinnerArcLeavesOneQuarterOpen()
{
    SpinnerArc arc;
    arc.setSize(QSizeF(36, 36));
    arc.setColor(Qt::white);
    arc.setStrokeWidth(2.5);
    const QImage image = paintedImage(arc);
    // On the circle at 3, 6 and 9 o'clock; open from 12 to 3 o'clock.
    QCOMPARE(qAlpha(image.pixel(34, 18)), 255);
    QCOMPARE(qAlpha(image.pixel(18, 34)), 255);
    QCOMPARE(qAlpha(image.pixel(1, 18)), 255);
    QCOMPARE(qAlpha(image.pixel(29, 6)), 0);
    // Nothing inside the ring.
    QCOMPARE(qAlpha(image.pixel(18, 18)), 0);
}

void UiPresentationTest::gradientDiscShadesCentreToRim()
{
    GradientDisc disc;
    disc.setSize(QSizeF(168, 168));
    disc.setCentreColor(QColor(0x20, 0x80, 0x70));
    disc.setRimColor(QColor(0x10, 0x14, 0x24));
    const QImage image = paintedImage(disc);
    // Up to 3 per channel is allowed for gradient rounding; alpha is not compared here.
    const auto near = [](QColor got, QColor want) {
        return qAbs(got.red() - want.red()) <= 3 && qAbs(got.green() - want.green()) <= 3
            && qAbs(got.blue() - want.blue()) <= 3;
    };
    QVERIFY(near(image.pixelColor(84, 84), disc.centreColor()));
    // Point (84, 1) is just inside the top of the 84-pixel-radius disc, where the rim colour
    // should have been reached.
    QVERIFY(near(image.pixelColor(84, 1), disc.rimColor()));
    // A circle: the corners stay empty.
    QCOMPARE(qAlpha(image.pixel(2, 2)), 0);
    QCOMPARE(qAlpha(image.pixel(165, 165)), 0);
}

void UiPresentationTest::iconNamesDrawOneGlyph_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("name");
    // Names the views give as literals, in conditions and from view-models.
    const QStringList round{u"shield"_s, u"power_settings_new"_s, u"menu"_s, u"star"_s, u"star_border"_s,
                            u"chevron_right"_s, u"error_outline"_s, u"lock_outline"_s, u"admin_panel_settings"_s};
    const QStringList outlined{u"account_circle"_s, u"visibility"_s, u"visibility_off"_s, u"email"_s,
                               u"dashboard"_s, u"mail_outline"_s};
    // Each name becomes one row, tagged with its family so failures name both.
    for (const QString &name : round)
        QTest::addRow("round %s", qPrintable(name)) << AppTheme::iconFamily() << name;
    for (const QString &name : outlined)
        QTest::addRow("outlined %s", qPrintable(name)) << AppTheme::outlinedIconFamily() << name;
}

// The bundled icon fonts are cut down at build time; a name they no longer
// know would be drawn as its letters.
void UiPresentationTest::iconNamesDrawOneGlyph()
{
    QFETCH(QString, family);
    QFETCH(QString, name);
    // The bundled fonts must be registered first. The family check after it confirms the bundled
    // font was found rather than a fallback, which would not know the ligature names.
    QVERIFY(AppTheme::installFonts());
    QFont font(family);
    font.setPixelSize(24);
    QCOMPARE(QFontInfo(font).family(), family);
    QTextLayout layout(name, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qsizetype glyphs = 0;
    for (const QGlyphRun &run : layout.glyphRuns())
        glyphs += run.glyphIndexes().size();
    // A known name shapes into a single ligature glyph; an unknown name would give one glyph per
    // letter.
    QCOMPARE(glyphs, 1);
}

void UiPresentationTest::textFontCoversLatinAndExtended_data()
{
    QTest::addColumn<int>("weight");
    for (const int weight : {400, 500, 600, 700, 800, 900})
        QTest::addRow("%d", weight) << weight;
}

// The text font comes as Latin and Latin-extended files per weight, joined at
// build time: one file per weight and style is all the font database keeps,
// so files side by side would leave one of the two ranges to a system font.
void UiPresentationTest::textFontCoversLatinAndExtended()
{
    QFETCH(int, weight);
    QVERIFY(AppTheme::installFonts());
    QFont font(AppTheme::fontFamily());
    font.setPixelSize(16);
    font.setWeight(QFont::Weight(weight));
    // `QRawFont` exposes the face actually chosen, so the family and weight checks catch a
    // fallback or a nearest-weight substitute.
    const QRawFont raw = QRawFont::fromFont(font);
    QCOMPARE(raw.familyName(), AppTheme::fontFamily());
    QCOMPARE(int(raw.weight()), weight);
    // Basic Latin letters and digits, then Latin-1 and Latin Extended-A letters; on failure the
    // message gives the code point in hex.
    for (const char32_t character : {U'a', U'Z', U'0', U'\u00e9', U'\u0151', U'\u0142', U'\u015f'})
        QVERIFY2(raw.supportsCharacter(character), qPrintable(QString::number(character, 16)));
}

void UiPresentationTest::hiddenItemIsDrawnWhenShown_data()
{
    QTest::addColumn<std::function<QQuickItem *(QQuickItem *)>>("make");
    // Each maker parents the item to the given item, so the window's content item owns it and
    // deletes it with the window.
    QTest::newRow("shadow") << std::function([](QQuickItem *parent) -> QQuickItem * {
        auto *shadow = new BoxShadow(parent);
        shadow->setBlurRadius(4);
        shadow->setColor(Qt::white);
        return shadow;
    });
    QTest::newRow("painted item") << std::function([](QQuickItem *parent) -> QQuickItem * {
        auto *disc = new GradientDisc(parent);
        disc->setCentreColor(Qt::white);
        disc->setRimColor(Qt::white);
        return disc;
    });
}

// The scene graph updates hidden items too; an item hidden at start is drawn
// into its image only when it is first shown, and must then appear.
void UiPresentationTest::hiddenItemIsDrawnWhenShown()
{
    QFETCH(std::function<QQuickItem *(QQuickItem *)>, make);
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(200, 200);
    // The item is hidden before the window is first shown, so no frame draws it until it is made
    // visible.
    QQuickItem *item = make(window.contentItem());
    item->setPosition(QPointF(50, 50));
    item->setSize(QSizeF(100, 100));
    item->setVisible(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The probe at (100, 100) lies inside the item, which covers 50 to 150 on each axis, so it
    // must still show the black window.
    QCOMPARE(window.grabWindow().pixelColor(100, 100), QColor(Qt::black));

    item->setVisible(true);
    // `QTRY_COMPARE` keeps grabbing until the next frames draw the item in white, or times out.
    QTRY_COMPARE(window.grabWindow().pixelColor(100, 100), QColor(Qt::white));
}

void UiPresentationTest::radialGlowRunsFromCentreToRim()
{
    RadialGlow glow;
    glow.setSize(QSizeF(1280, 752));
    glow.setCenterX(640);
    glow.setCenterY(0);
    // The radius is 902.4, measured from the top middle at (640, 0).
    glow.setRadius(1.2 * 752);
    const QColor inner = QColor::fromRgb(0x0C, 0x18, 0x35);
    const QColor outer = AppTheme::background();
    glow.setInnerColor(inner);
    glow.setOuterColor(outer);

    const QImage image = glow.render();
    // A quarter of the size, stretched over the item.
    QCOMPARE(image.size(), QSize(320, 188));
    QCOMPARE(image.pixelColor(160, 0), inner);
    // The bottom corners lie beyond the radius.
    QCOMPARE(image.pixelColor(0, 187), outer);
    QCOMPARE(image.pixelColor(319, 187), outer);
    // Half way down the middle, half way between the two colours.
    const QColor half = image.pixelColor(160, 94);
    // Pixel (160, 94) is item (640, 376), about 0.42 of the radius from the centre, so only its
    // blue is checked as lying strictly between the two colours.
    QVERIFY(half.blue() > outer.blue() && half.blue() < inner.blue());
}

// Values are trimmed and matched without regard to case. An empty value, and any value not
// recognised, fall back to automatic.
void UiPresentationTest::rendererSetting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<RendererSetting>("setting");
    QTest::newRow("unset") << QString() << RendererSetting::automatic;
    QTest::newRow("auto") << u"auto"_s << RendererSetting::automatic;
    QTest::newRow("software") << u"software"_s << RendererSetting::software;
    QTest::newRow("opengl") << u"opengl"_s << RendererSetting::openGl;
    QTest::newRow("any case, spaces") << u" OpenGL "_s << RendererSetting::openGl;
    QTest::newRow("unknown") << u"vulkan"_s << RendererSetting::automatic;
}

void UiPresentationTest::rendererSetting()
{
    QFETCH(QString, value);
    QFETCH(RendererSetting, setting);
    QCOMPARE(parseRendererSetting(value), setting);
}

// An empty name counts as software. Names that only mention LLVM inside a hardware driver's
// description (AMD) or wrap a hardware GPU (virgl) do not count.
void UiPresentationTest::softwareRenderers_data()
{
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<bool>("software");
    QTest::newRow("llvmpipe") << u"llvmpipe (LLVM 15.0.6, 256 bits)"_s << true;
    QTest::newRow("softpipe") << u"softpipe"_s << true;
    QTest::newRow("classic swrast") << u"Software Rasterizer"_s << true;
    QTest::newRow("Windows without a driver") << u"GDI Generic"_s << true;
    QTest::newRow("no name") << QString() << true;
    QTest::newRow("Intel") << u"Mesa Intel(R) UHD Graphics 620 (KBL GT2)"_s << false;
    QTest::newRow("AMD") << u"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)"_s << false;
    QTest::newRow("NVIDIA") << u"NVIDIA GeForce GTX 1650/PCIe/SSE2"_s << false;
    QTest::newRow("virtual GPU") << u"virgl (Intel(R) UHD Graphics)"_s << false;
}

void UiPresentationTest::softwareRenderers()
{
    QFETCH(QString, renderer);
    QFETCH(bool, software);
    QCOMPARE(isSoftwareRenderer(renderer), software);
}

// `QTEST_MAIN` creates the application object that the window and font tests need, and runs every
// private slot. The moc include supplies the meta-object code for a `Q_OBJECT` class declared in
// this .cpp.
QTEST_MAIN(UiPresentationTest)
#include "test_ui_presentation.moc"
