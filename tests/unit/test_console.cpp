#include "console.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class ConsoleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesReachTheSinkMasked();
};

void ConsoleTest::linesReachTheSinkMasked()
{
    QStringList lines;
    {
        ScopedConsoleSink capture([&](const QString &line) { lines.append(line); });
        consoleLine(uR"(--- BODY: {"password":"p4ss"} ---)"_s);
        consoleLine(u"--- LOGIN SUCCESS ---"_s);
    }
    QCOMPARE(lines, (QStringList{uR"(--- BODY: {"password":"***"} ---)"_s, u"--- LOGIN SUCCESS ---"_s}));
}

QTEST_GUILESS_MAIN(ConsoleTest)
#include "test_console.moc"
