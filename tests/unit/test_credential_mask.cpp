#include "credential_mask.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class CredentialMaskTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void masks_data();
    void masks();
    void limitGivesPrefix_data() { masks_data(); }
    void limitGivesPrefix();
    void maskedLineStaysAsItIs_data() { masks_data(); }
    void maskedLineStaysAsItIs();
    void workGrowsLinearly();
    void limitedWorkIndependentOfLength();
};

void CredentialMaskTest::masks_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("secrets");

    QTest::newRow("sign-in body")
        << uR"(--- BODY: {"email":"a@b.c","password":"hunter2","device_id":"windows_desktop_client"} ---)"_s
        << uR"(--- BODY: {"email":"a@b.c","password":"***","device_id":"windows_desktop_client"} ---)"_s
        << QStringList{u"hunter2"_s};
    QTest::newRow("header map")
        << u"--- HEADERS: {Content-Type: application/json, Accept: application/json, Authorization: Bearer tok-1} ---"_s
        << u"--- HEADERS: {Content-Type: application/json, Accept: application/json, Authorization: ***} ---"_s
        << QStringList{u"tok-1"_s};
    QTest::newRow("every token key")
        << uR"({"token":"t1","access_token":"t2","accessToken":"t3","bearer_token":"t4","bearerToken":"t5","data":{"api_token":"t6","apiToken":"t7"}})"_s
        << uR"({"token":"***","access_token":"***","accessToken":"***","bearer_token":"***","bearerToken":"***","data":{"api_token":"***","apiToken":"***"}})"_s
        << QStringList{u"t1"_s, u"t2"_s, u"t3"_s, u"t4"_s, u"t5"_s, u"t6"_s, u"t7"_s};
    QTest::newRow("private key members and escaped config")
        << uR"([{"private_key":"PK1","privateKey":"PK2","udp_configuration":"[Interface]\nPrivateKey = PK3\nAddress = 10.0.0.2/32"}])"_s
        << uR"([{"private_key":"***","privateKey":"***","udp_configuration":"[Interface]\nPrivateKey = ***\nAddress = 10.0.0.2/32"}])"_s
        << QStringList{u"PK1"_s, u"PK2"_s, u"PK3"_s};
    QTest::newRow("config text to the end of its line")
        << u"[Interface]\nPrivateKey = aB+/9x=\nAddress = 10.0.0.2/32\nprivatekey=second one"_s
        << u"[Interface]\nPrivateKey = ***\nAddress = 10.0.0.2/32\nprivatekey=***"_s
        << QStringList{u"aB+/9x="_s, u"second one"_s};
    QTest::newRow("escaped quote inside the value")
        << uR"({"password":"ab\"cd","next":1})"_s << uR"({"password":"***","next":1})"_s
        << QStringList{u"ab"_s, u"cd"_s};
    QTest::newRow("JSON held in a JSON string")
        << uR"({"message":"{\"token\":\"T9\",\"x\":1}"})"_s << uR"({"message":"{\"token\":\"***\",\"x\":1}"})"_s
        << QStringList{u"T9"_s};
    QTest::newRow("number and object values")
        << uR"({"token": 123456, "password": {"v":"S3"}, "ok":true})"_s
        << uR"({"token": ***, "password": "***", "ok":true})"_s << QStringList{u"123456"_s, u"S3"_s};
    QTest::newRow("value cut by a length limit")
        << uR"({"password":"abcdef)"_s << uR"({"password":"***")"_s << QStringList{u"abcdef"_s};
    QTest::newRow("spaced JSON, other letter case")
        << uR"({ "Password" : "x y", "auth_token" : "z" })"_s << uR"({ "Password" : "***", "auth_token" : "***" })"_s
        << QStringList{u"x y"_s};
    QTest::newRow("authorization in JSON") << uR"({"Authorization":"Bearer abc","a":1})"_s
                                           << uR"({"Authorization":"***","a":1})"_s << QStringList{u"abc"_s};
    // Found by fuzzing: a value that reads like a key must not shift the
    // search past the real member.
    QTest::newRow("values that look like keys")
        << uR"({"label":"password","password":"S4","note":"x\"token\": y","token":"S5"})"_s
        << uR"({"label":"password","password":"***","note":"x\"token\": y","token":"***"})"_s
        << QStringList{u"S4"_s, u"S5"_s};
    // Found by fuzzing: JSON cut short inside a JSON string leaves a key
    // without its value, and the string value read in its place runs on to
    // the opening quote of the next member, which must still be a key.
    QTest::newRow("value cut short before the next key")
        << uR"({"data":"{\"privateKey\":","password":"S9","note":"{\"token\":\",\"password\":\"S10\"}"})"_s
        << uR"({"data":"{\"privateKey\":"***"password":"***","note":"{\"token\":\"***\"password\":\"***\"}"})"_s
        << QStringList{u"S9"_s, u"S10"_s};
    QTest::newRow("nothing to mask") << u"--- GET https://h/api/servers?per_page=200 ---"_s
                                     << u"--- GET https://h/api/servers?per_page=200 ---"_s << QStringList{};
    // A header value reads the text with the member already masked, so the
    // comma inside the member's value does not end it.
    QTest::newRow("header value over a masked member") << uR"(Authorization: Bearer x "password":"a,b" more)"_s
                                                       << u"Authorization: ***"_s << QStringList{u"a,b"_s, u"more"_s};
    // The words wg prints when `wg setconf` refuses a configuration's key.
    QTest::newRow("key refused by wg")
        << u"Key is not the correct length or format: `Rk2vNq8TzHwYc4LmPd7SbJ0+dummysecret+notrealone='\n"
           u"Configuration parsing error"_s
        << u"Key is not the correct length or format: `***'\nConfiguration parsing error"_s
        << QStringList{u"Rk2vNq8TzHwYc4LmPd7SbJ0+dummysecret+notrealone="_s};
    QTest::newRow("refused key holding a quote, then one without its quote")
        << u"Key is not the correct length or format: `S7'x'\r\nkey is not the correct length or format: `S8\nnext"_s
        << u"Key is not the correct length or format: `***'\r\nkey is not the correct length or format: `***\nnext"_s
        << QStringList{u"S7"_s, u"'x"_s, u"S8"_s};
    // Unicode folds the Kelvin sign to k; a regular expression without case
    // took such a name for a key, and so does the mask.
    QTest::newRow("key name with the Kelvin sign")
        << u"{\"private\u212Aey\":\"PK4\"}"_s << u"{\"private\u212Aey\":\"***\"}"_s << QStringList{u"PK4"_s};
    // A stray surrogate made the old regular expressions refuse the whole
    // line, which was then written unmasked.
    QTest::newRow("line with a stray surrogate")
        << u"\xD800 {\"password\":\"S6\"}"_s << u"\xD800 {\"password\":\"***\"}"_s << QStringList{u"S6"_s};
}

void CredentialMaskTest::masks()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QFETCH(QStringList, secrets);
    const QString masked = maskCredentials(line);
    QCOMPARE(masked, expected);
    for (const QString &secret : secrets)
        QVERIFY2(!masked.contains(secret), qPrintable(secret));
}

// A limited mask gives what cutting the whole masked line one character past
// the limit gives, wherever the limit falls.
void CredentialMaskTest::limitGivesPrefix()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    for (qsizetype limit = 0; limit <= expected.size() + 1; ++limit)
        QCOMPARE(maskCredentials(line, limit), expected.left(limit + 1));
}

// The log sink masks every line again.
void CredentialMaskTest::maskedLineStaysAsItIs()
{
    QFETCH(QString, expected);
    QCOMPARE(maskCredentials(expected), expected);
}

namespace {

// A server list reply whose every entry carries a private key member and a
// configuration with its PrivateKey line; entries of equal length.
QString serverListReply(int count)
{
    QStringList servers;
    for (int i = 0; i < count; ++i) {
        servers << uR"({"id":"srv-%1","name":"Node %1","private_key":"yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=",)"
                   uR"("udp_configuration":"[Interface]\nPrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\n)"
                   uR"(Address = 10.8.0.2/32\n\n[Peer]\nPublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n)"
                   uR"(Endpoint = 203.0.113.5:51820"})"_s.arg(i, 5, 10, QChar(u'0'));
    }
    return uR"({"success":true,"data":{"servers":[)"_s + servers.join(u',') + u"]}}"_s;
}

qsizetype visitsFor(const QString &text, qsizetype limit)
{
    qsizetype visits = 0;
    detail::maskCredentials(text, limit, visits);
    return visits;
}

} // namespace

// Counted work, not time: eight times the entries may cost eight times the
// character visits and a little more, never the square of it.
void CredentialMaskTest::workGrowsLinearly()
{
    const QString reply = serverListReply(8000);
    qsizetype large = 0;
    QVERIFY(!detail::maskCredentials(reply, -1, large).contains(u"yAnz5TF"_s));
    const qsizetype small = visitsFor(serverListReply(1000), -1);
    QVERIFY2(double(large) / double(small) <= 8 * 1.05, qPrintable(u"%1 -> %2"_s.arg(small).arg(large)));
}

// The console keeps the first 800 characters of a reply: the work of a
// limited mask depends on what it writes, not on how long the reply is.
void CredentialMaskTest::limitedWorkIndependentOfLength()
{
    QCOMPARE(visitsFor(serverListReply(8000), 800), visitsFor(serverListReply(1000), 800));
}

QTEST_GUILESS_MAIN(CredentialMaskTest)
#include "test_credential_mask.moc"
