/*
 * Checks that lines logged through the console reach a scoped sink with credentials masked, and
 * that logging filter rules can silence one level of one category while other lines still reach
 * the sink. A ScopedConsoleSink receives each finished line while it lives. Messages from the
 * default category arrive bare, and those of other categories arrive prefixed with the category
 * name.
 */
#include "console.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class ConsoleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesReachTheSinkMasked();
    void rulesSilenceOneArea();
};

void ConsoleTest::linesReachTheSinkMasked()
{
    QStringList lines;
    {
        // The sink lives only inside this block, so the comparison below runs after it is gone and
        // sees exactly the four captured lines.
        ScopedConsoleSink capture([&](const QString &line) { lines.append(line); });
        qCDebug(lcApi).noquote() << uR"(--- BODY: {"password":"p4ss"} ---)"_s;
        qCDebug(lcApi).noquote() << u"--- LOGIN SUCCESS ---"_s;
        // The toolkit's messages pass the same mask, with their category.
        qWarning("Authorization: Bearer t0k3n");
        QLoggingCategory other("qt.test");
        qCWarning(other, "PrivateKey = k3y");
    }
    QCOMPARE(lines, (QStringList{uR"(--- BODY: {"password":"***"} ---)"_s, u"--- LOGIN SUCCESS ---"_s,
                                 u"Authorization: ***"_s, u"qt.test: PrivateKey = ***"_s}));
}

void ConsoleTest::rulesSilenceOneArea()
{
    QStringList lines;
    ScopedConsoleSink capture([&](const QString &line) { lines.append(line); });
    // Only debug output of this one category is turned off: its warning and the tunnel category's
    // debug line still arrive, and the latter is still masked.
    QLoggingCategory::setFilterRules(u"korvi.api.debug=false"_s);
    qCDebug(lcApi).noquote() << u"--- GET https://h/api/servers ---"_s;
    qCWarning(lcApi).noquote() << u"refused"_s;
    qCDebug(lcTunnel).noquote() << u"SERVER CONFIG: PrivateKey = abc"_s;
    // The rules are process-wide, so they are cleared before the test ends.
    QLoggingCategory::setFilterRules({});
    QCOMPARE(lines, (QStringList{u"refused"_s, u"SERVER CONFIG: PrivateKey = ***"_s}));
}

QTEST_GUILESS_MAIN(ConsoleTest)
#include "test_console.moc"
