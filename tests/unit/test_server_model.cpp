/*
 * Table-driven tests for ServerModel covering three behaviours: building a WireGuard configuration
 * text either from a delivered config or from separate key and endpoint fields, choosing the peer
 * address handed to the plugin, and mapping loosely typed API entries through fromJson. The
 * fromJson tests cover alternative keys, id rules and values of the wrong kind. Each data function
 * builds rows and its test function fetches one row and compares a single output. separateFields
 * supplies a baseline server that holds just the fields a generated configuration needs.
 */
#include "server_model.h"

#include "test_printers.h"

#include <QSet>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Registering ServerModel as a metatype lets it serve as a QTest data column.
Q_DECLARE_METATYPE(ServerModel)

namespace {

// Holds only identity, both keys and the endpoint; every optional field stays unset so the
// generated text shows its defaults.
ServerModel separateFields()
{
    ServerModel s;
    s.id = u"1"_s;
    s.name = u"n"_s;
    s.country = u"c"_s;
    s.privateKey = u"cPriv="_s;
    s.publicKey = u"sPub="_s;
    s.endpoint = u"203.0.113.5:51820"_s;
    return s;
}

} // namespace

class ServerModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void configFromSeparateFields_data();
    void configFromSeparateFields();
    void deliveredConfigWins();
    void peerAddress_data();
    void peerAddress();
    void fromJsonFields_data();
    void fromJsonFields();
    void fromJsonIds_data();
    void fromJsonIds();
    void fromJsonSurvivesAnyValue_data();
    void fromJsonSurvivesAnyValue();
};

void ServerModelTest::configFromSeparateFields_data()
{
    QTest::addColumn<ServerModel>("server");
    QTest::addColumn<QString>("expected");

    const QString defaults = u"[Interface]\nPrivateKey = cPriv=\nAddress = 10.0.0.2/32\n\n[Peer]\nPublicKey = sPub=\n"
                             u"Endpoint = 203.0.113.5:51820\nAllowedIPs = 0.0.0.0/0, ::/0\nPersistentKeepalive = 25"_s;
    QTest::newRow("defaults, no final line feed") << separateFields() << defaults;

    ServerModel full = separateFields();
    full.address = u"10.8.0.9/32"_s;
    full.dns = u"1.1.1.1, 9.9.9.9"_s;
    full.allowedIps = u"10.8.0.0/24"_s;
    full.persistentKeepalive = u"15"_s;
    QTest::newRow("every field, DNS after Address") << full
                                                    << u"[Interface]\nPrivateKey = cPriv=\nAddress = 10.8.0.9/32\n"
                                                       u"DNS = 1.1.1.1, 9.9.9.9\n\n[Peer]\nPublicKey = sPub=\n"
                                                       u"Endpoint = 203.0.113.5:51820\nAllowedIPs = 10.8.0.0/24\n"
                                                       u"PersistentKeepalive = 15"_s;

    ServerModel emptyDns = separateFields();
    emptyDns.dns = QString();
    // An empty DNS string yields the same text as no DNS at all.
    QTest::newRow("empty DNS leaves the line out") << emptyDns << defaults;
    ServerModel noPublic = separateFields();
    noPublic.publicKey.reset();
    // Missing any of the public key, private key or endpoint yields an empty config rather than a
    // partial one.
    QTest::newRow("public key missing") << noPublic << QString();
    ServerModel noPrivate = separateFields();
    noPrivate.privateKey.reset();
    QTest::newRow("private key missing") << noPrivate << QString();
    ServerModel noEndpoint = separateFields();
    noEndpoint.endpoint.reset();
    QTest::newRow("endpoint missing") << noEndpoint << QString();
    ServerModel blankConfig = separateFields();
    blankConfig.config = u"  \n "_s;
    // A config of only white space counts as absent, so the fields are used.
    QTest::newRow("blank config falls back to fields") << blankConfig << defaults;
}

void ServerModelTest::configFromSeparateFields()
{
    QFETCH(ServerModel, server);
    QFETCH(QString, expected);
    QCOMPARE(server.wireGuardConfig(), expected);
}

// A non-blank delivered config overrides the fields and is only trimmed at both ends: the leading
// line feed and spaces and the trailing space and line feed go, while the inner blank line stays.
void ServerModelTest::deliveredConfigWins()
{
    ServerModel s = separateFields();
    s.config = u"\n  [Interface]\nPrivateKey = x\n\n[Peer]\nEndpoint = 198.51.100.7:51820 \n"_s;
    QCOMPARE(s.wireGuardConfig(), u"[Interface]\nPrivateKey = x\n\n[Peer]\nEndpoint = 198.51.100.7:51820"_s);
}

void ServerModelTest::peerAddress_data()
{
    QTest::addColumn<std::optional<QString>>("endpoint");
    QTest::addColumn<std::optional<QString>>("config");
    QTest::addColumn<QString>("address");

    // An unset optional, for the rows without an endpoint or config.
    const std::optional<QString> none;
    // Surrounding spaces are trimmed; an endpoint with a port is used as it is, even ahead of a
    // config.
    QTest::newRow("endpoint with port") << std::optional(u" 203.0.113.5:51820 "_s) << none << u"203.0.113.5:51820"_s;
    QTest::newRow("endpoint with port beats config")
        << std::optional(u"203.0.113.5:51820"_s) << std::optional(u"Endpoint = 1.2.3.4:1"_s) << u"203.0.113.5:51820"_s;
    QTest::newRow("endpoint without port, no config") << std::optional(u"203.0.113.5"_s) << none << u"203.0.113.5"_s;
    QTest::newRow("endpoint without port, config without endpoint")
        << std::optional(u"203.0.113.5"_s) << std::optional(u"[Interface]\nPrivateKey = k"_s) << u"127.0.0.1:1"_s;
    // The key is matched in any case, spaces around the equals sign are allowed, and the value
    // ends at a # comment.
    QTest::newRow("config endpoint, any case, stops at #")
        << none << std::optional(u"[Peer]\nendpoint=198.51.100.7:51820#note\n"_s) << u"198.51.100.7:51820"_s;
    QTest::newRow("config endpoint stops at white space")
        << none << std::optional(u"Endpoint =  [2001:db8::1]:51820 extra"_s) << u"[2001:db8::1]:51820"_s;
    // Even a blank config counts as present, so the portless endpoint is still passed over for the
    // fallback.
    QTest::newRow("blank config still searched")
        << std::optional(u"host"_s) << std::optional(u"  "_s) << u"127.0.0.1:1"_s;
    QTest::newRow("neither") << none << none << u"127.0.0.1:1"_s;
    // A blank endpoint is treated like no endpoint.
    QTest::newRow("blank endpoint") << std::optional(u"   "_s) << none << u"127.0.0.1:1"_s;
}

void ServerModelTest::peerAddress()
{
    QFETCH(std::optional<QString>, endpoint);
    QFETCH(std::optional<QString>, config);
    QFETCH(QString, address);
    ServerModel s;
    s.endpoint = endpoint;
    s.config = config;
    QCOMPARE(s.serverAddressForPlugin(), address);
}

void ServerModelTest::fromJsonFields_data()
{
    QTest::addColumn<QByteArray>("json");
    // Absent optionals are compared as the text none; describe renders the ping.
    QTest::addColumn<QStringList>("expected"); // id, name, country, ping, config, keepalive

    QTest::newRow("plain keys") << R"({"id":"a1","name":"Alpha","country":"Germany","ping":35})"_ba
                                << QStringList{u"a1"_s, u"Alpha"_s, u"Germany"_s, u"35"_s, u"none"_s, u"none"_s};
    // A blank name falls through to title, which is trimmed.
    QTest::newRow("blank name, title used") << R"({"id":"a","name":"  ","title":" T ","country":"C"})"_ba
                                            << QStringList{u"a"_s, u"T"_s, u"C"_s, u"none"_s, u"none"_s, u"none"_s};
    // A lone city fills both name and country; uuid is accepted as an id key.
    QTest::newRow("only city") << R"({"uuid":"u","city":"Paris"})"_ba
                               << QStringList{u"u"_s, u"Paris"_s, u"Paris"_s, u"none"_s, u"none"_s, u"none"_s};
    QTest::newRow("only name") << R"({"slug":"s","hostname":"h1"})"_ba
                               << QStringList{u"s"_s, u"h1"_s, u"h1"_s, u"none"_s, u"none"_s, u"none"_s};
    // With nothing to name the server, the defaults Server and Unknown apply.
    QTest::newRow("neither name nor country")
        << R"({"server_id":"x"})"_ba << QStringList{u"x"_s, u"Server"_s, u"Unknown"_s, u"none"_s, u"none"_s, u"none"_s};
    QTest::newRow("ping text") << R"({"id":"p","ping":"35"})"_ba
                               << QStringList{u"p"_s, u"Server"_s, u"Unknown"_s, u"35"_s, u"none"_s, u"none"_s};
    // A real ping is rounded, so 35.6 becomes 36.
    QTest::newRow("ping real rounds") << R"({"id":"p","ping":35.6})"_ba
                                      << QStringList{u"p"_s, u"Server"_s, u"Unknown"_s, u"36"_s, u"none"_s, u"none"_s};
    // A text ping must be a whole number: "35.6" is rejected and the next key, latency, gives 12.
    QTest::newRow("ping fraction text skipped")
        << R"({"id":"p","ping":"35.6","latency":"12"})"_ba
        << QStringList{u"p"_s, u"Server"_s, u"Unknown"_s, u"12"_s, u"none"_s, u"none"_s};
    // Keepalive is read only from text: the number 25 under persistent_keepalive is skipped and
    // "20" under keepalive is taken.
    QTest::newRow("keepalive number passed over")
        << R"({"id":"k","persistent_keepalive":25,"keepalive":"20"})"_ba
        << QStringList{u"k"_s, u"Server"_s, u"Unknown"_s, u"none"_s, u"none"_s, u"20"_s};
    // udp_configuration is preferred over config and is trimmed.
    QTest::newRow("udp_configuration beats config")
        << R"({"id":"c","config":"B","udp_configuration":" A "})"_ba
        << QStringList{u"c"_s, u"Server"_s, u"Unknown"_s, u"none"_s, u"A"_s, u"none"_s};
}

void ServerModelTest::fromJsonFields()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);
    const ServerModel s = ServerModel::fromJson(Json::parse(json.toStdString()));
    const QStringList actual{s.id,
                             s.name,
                             s.country,
                             describe(s.ping),
                             s.config.value_or(u"none"_s),
                             s.persistentKeepalive.value_or(u"none"_s)};
    QCOMPARE(actual, expected);
}

void ServerModelTest::fromJsonIds_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("id"); // empty: a random id, different on each load
    QTest::newRow("whole number") << R"({"id":12,"name":"n"})"_ba << u"12"_s;
    // A blank text id is skipped, and the number under the later key server_id is used.
    QTest::newRow("number under a later key") << R"({"id":" ","server_id":42})"_ba << u"42"_s;
    // id is looked up before server_id, so its text wins even though server_id holds a valid
    // number.
    QTest::newRow("earlier key wins over a number") << R"({"server_id":7,"id":"a"})"_ba << u"a"_s;
    QTest::newRow("negative") << R"({"id":-3})"_ba << u"-3"_s;
    // An unsigned value past the signed 64-bit range keeps its exact digits.
    QTest::newRow("beyond 64-bit signed") << R"({"id":18446744073709551615})"_ba << u"18446744073709551615"_s;
    QTest::newRow("fraction") << R"({"id":12.5,"name":"n"})"_ba << QString();
    QTest::newRow("boolean") << R"({"id":true})"_ba << QString();
    QTest::newRow("none") << R"({"name":"n"})"_ba << QString();
}

void ServerModelTest::fromJsonIds()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, id);
    const Json entry = Json::parse(json.toStdString());
    QSet<QString> ids;
    // Twenty parses of one entry: a usable id must give a set of exactly one value, while an
    // unusable one gives random ids.
    for (int i = 0; i < 20; ++i)
        ids.insert(ServerModel::fromJson(entry).id);
    if (!id.isEmpty()) {
        // The same id on every load, so a choice survives reloads and restarts.
        QCOMPARE(ids, QSet<QString>{id});
        return;
    }
    for (const QString &random : std::as_const(ids)) {
        bool ok = false;
        const qint64 value = random.toLongLong(&ok);
        QVERIFY(ok);
        // Random ids are positive decimal numbers below 2^30.
        QVERIFY(value > 0 && value < (qint64(1) << 30));
    }
    QVERIFY2(ids.size() > 1, "a server without a usable id gets a fresh id on every load");
}

void ServerModelTest::fromJsonSurvivesAnyValue_data()
{
    QTest::addColumn<QByteArray>("json");
    // Every field carries a value of the wrong JSON kind and must be ignored.
    QTest::newRow("wrong kinds") << R"({"id":[],"name":{},"country":true,"ping":[1],"config":5,"private_key":null,
        "public_key":1.5,"endpoint":{"a":1},"address":false,"dns":[],"allowed_ips":0,"keepalive":{}})"_ba;
    // Numbers out of range under every ping key leave the ping unset.
    QTest::newRow("huge numbers") << R"({"ping":1e308,"latency":-1e308,"ping_ms":18446744073709551615})"_ba;
    QTest::newRow("array instead of object") << R"([1,2,3])"_ba;
    QTest::newRow("whitespace texts") << R"({"id":" ","name":"\t","country":"\n","config":"  "})"_ba;
}

// Whatever the input, the result has an id, the default name and country, no ping, no
// configuration and the fallback address.
void ServerModelTest::fromJsonSurvivesAnyValue()
{
    QFETCH(QByteArray, json);
    const ServerModel s = ServerModel::fromJson(Json::parse(json.toStdString()));
    QVERIFY(!s.id.isEmpty());
    QCOMPARE(s.name, u"Server"_s);
    QCOMPARE(s.country, u"Unknown"_s);
    QVERIFY(!s.ping);
    QVERIFY(s.wireGuardConfig().isEmpty());
    QCOMPARE(s.serverAddressForPlugin(), u"127.0.0.1:1"_s);
}

QTEST_GUILESS_MAIN(ServerModelTest)
#include "test_server_model.moc"
