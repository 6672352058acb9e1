#include "app_theme.h"
#include "auth_dialog_model.h"
#include "connection_timer_text.h"
#include "flag_image_provider.h"
#include "home_screen_model.h"
#include "stage_texts.h"
#include "ring_painter.h"
#include "server_selection_model.h"
#include "title_bar_model.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <chrono>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono;

Q_DECLARE_METATYPE(VpnStage)

namespace {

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
};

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
    const QString shown = ConnectionTimerText::format(std::chrono::hours(number));
    QCOMPARE(shown, text + u":00:00"_s);
}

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
    QCOMPARE(AuthDialogModel::validateEmail(email), emailError);
    QCOMPARE(AuthDialogModel::validatePassword(password), passwordError);
}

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

void UiPresentationTest::serverPageBody_data()
{
    using Body = ServerSelectionModel::BodyState;
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("hasServers");
    QTest::addColumn<Body>("body");
    QTest::newRow("first load, empty") << true << false << Body::Progress;
    QTest::newRow("reload keeps the list") << true << true << Body::List;
    QTest::newRow("listed") << false << true << Body::List;
    QTest::newRow("ended empty") << false << false << Body::Empty;
}

void UiPresentationTest::serverPageBody()
{
    QFETCH(bool, loading);
    QFETCH(bool, hasServers);
    QFETCH(ServerSelectionModel::BodyState, body);
    QCOMPARE(ServerSelectionModel::bodyStateFor(loading, hasServers), body);
}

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
    RingPainter painter{Qt::white, 1.5, dash, gap};
    QCOMPARE(painter.dashCount(canvas / 2), count);
}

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
        const double angle = step / 10.0 * M_PI / 180.0;
        const int x = qBound(0, int(std::lround(115 + 114 * std::cos(angle))), 229);
        const int y = qBound(0, int(std::lround(115 + 114 * std::sin(angle))), 229);
        // Anti-aliased edges: a dash is where the stroke covers the
        // neighbourhood of the sample.
        int alpha = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                alpha = qMax(alpha, qAlpha(image.pixel(qBound(0, x + dx, 229), qBound(0, y + dy, 229))));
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
    for (int x = 0; x < 96 && !partial; ++x) {
        const int alpha = qAlpha(flag.pixel(x, 20));
        partial = alpha > 0 && alpha < 255;
    }
    QVERIFY(partial);
}

QTEST_MAIN(UiPresentationTest)
#include "test_ui_presentation.moc"
