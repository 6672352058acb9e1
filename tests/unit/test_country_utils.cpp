/*
 * Table-driven check of getCountryCode, which turns free text such as a server label into a
 * lowercase two-letter code. The rows pin how the code behaves: flags, country names and cities
 * matched in any letter case, a fallback to "us" when nothing matches, and two-letter keys found
 * even inside other words. So "Unknown" gives "no" and "Server" gives "se".
 */
#include "country_utils.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class CountryUtilsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolves_data();
    void resolves();
};

void CountryUtilsTest::resolves_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");

    QTest::newRow("flag and city, us") << u"🇺🇸 US - New York"_s << u"us"_s;
    QTest::newRow("flag and city, gb") << u"🇬🇧 UK - London"_s << u"gb"_s;
    QTest::newRow("flag and city, de") << u"🇩🇪 Germany - Frankfurt"_s << u"de"_s;
    QTest::newRow("capital city") << u"MILAN"_s << u"it"_s;
    QTest::newRow("capital first letter") << u"Rome"_s << u"it"_s;
    QTest::newRow("mixed case") << u"tOkYo"_s << u"jp"_s;
    // Empty text and text with no known key both give the fallback, us.
    QTest::newRow("empty") << QString() << u"us"_s;
    QTest::newRow("no key at all") << u"Dubai"_s << u"us"_s;
    QTest::newRow("key inside a word, Unknown") << u"Unknown"_s << u"no"_s;
    QTest::newRow("key inside a word, Server") << u"Server"_s << u"se"_s;
    // "Emirates" ends in es, so the two-letter key inside the word decides the code.
    QTest::newRow("emirates end in es") << u"🇦🇪 United Arab Emirates"_s << u"es"_s;
    QTest::newRow("uae dubai") << u"🇦🇪 UAE - Dubai"_s << u"us"_s;
    QTest::newRow("unicode upper case") << u"ZÜRICH"_s << u"ch"_s;
    // Names that contain an earlier group's two-letter key go to their own group.
    QTest::newRow("sweden") << u"Sweden"_s << u"se"_s;
    QTest::newRow("australia") << u"🇦🇺 Australia"_s << u"au"_s;
    QTest::newRow("spain") << u"Spain"_s << u"es"_s;
    QTest::newRow("finland") << u"Finland"_s << u"fi"_s;
    QTest::newRow("helsinki") << u"Helsinki"_s << u"fi"_s;
    QTest::newRow("delhi") << u"New Delhi"_s << u"in"_s;
    // Text after the name can change the result: adding " via Detroit" turns Sweden's se into us.
    QTest::newRow("key outside the name still counts") << u"Sweden via Detroit"_s << u"us"_s;
    // A key found elsewhere in the text wins over the name's own group: "de" here outranks Spain.
    QTest::newRow("earlier key elsewhere in the text") << u"Spain (de)"_s << u"de"_s;
    QTest::newRow("plain rule for other words") << u"Finnish Indigo"_s << u"in"_s;
}

void CountryUtilsTest::resolves()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    QCOMPARE(getCountryCode(text), code);
}

QTEST_GUILESS_MAIN(CountryUtilsTest)
#include "test_country_utils.moc"
