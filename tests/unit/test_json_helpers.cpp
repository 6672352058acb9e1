/*
 * Pins how the JSON helpers read loosely typed server replies. pickString and pickInt try keys in
 * the given order and return the first usable value, and pickMap returns a pointer to the first
 * member that is an object. extractAuthToken looks for a token at the top level or in one nested
 * object. Also covered: LoginResponse::parse, which needs a token; the types and messages of the
 * ApiException factories; and that none of the helpers throw on odd input.
 */
#include "api_exception.h"
#include "json_helpers.h"
#include "login_response.h"

#include "test_printers.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Registers the optional types so they can serve as test data columns.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class JsonHelpersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pickStringCases_data();
    void pickStringCases();
    void pickIntCases_data();
    void pickIntCases();
    void pickMapReturnsTheObjectItself();
    void extractAuthTokenCases_data();
    void extractAuthTokenCases();
    void loginResponseNeedsAToken_data();
    void loginResponseNeedsAToken();
    void loginResponseKeepsTheTokenAsFound();
    void apiExceptionTextForms();
    void nothingThrowsOnOddInput_data();
    void nothingThrowsOnOddInput();
};

void JsonHelpersTest::pickStringCases_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<std::optional<QString>>("expected");

    // pickString accepts only strings, trims them, and passes over blank ones to the next key.
    const QStringList tokenKeys{u"token"_s, u"access_token"_s};
    const QStringList idKeys{u"id"_s, u"server_id"_s};
    QTest::newRow("blank first, trimmed second")
        << R"({"token":"   ","access_token":" abc "})"_ba << tokenKeys << std::optional(u"abc"_s);
    QTest::newRow("number passed over") << R"({"id":12,"server_id":"s-12"})"_ba << idKeys << std::optional(u"s-12"_s);
    QTest::newRow("number only") << R"({"id":12})"_ba << idKeys << std::optional<QString>();
    // The first key in the list that yields a string wins, whatever order the members appear in.
    QTest::newRow("key order, not document order")
        << R"({"server_id":"second","id":"first"})"_ba << idKeys << std::optional(u"first"_s);
    QTest::newRow("null, bool, array, object")
        << R"({"id":null,"server_id":[true]})"_ba << idKeys << std::optional<QString>();
    // Trimming covers Unicode whitespace, not only ASCII spaces, and keeps the non-ASCII letter
    // inside.
    QTest::newRow("unicode whitespace trimmed")
        << "{\"id\":\"\xe2\x80\x83s\xc3\xa9-1\xc2\xa0\"}"_ba << idKeys << std::optional(u"s\u00e9-1"_s);
    QTest::newRow("not an object") << R"(["id","x"])"_ba << idKeys << std::optional<QString>();
    QTest::newRow("empty object") << "{}"_ba << idKeys << std::optional<QString>();
}

// Owned std::string copies of the row's keys, kept alive while pickString uses the braced list
// built from them.
std::vector<std::string> toKeys(const QStringList &keys)
{
    std::vector<std::string> out;
    for (const auto &k : keys)
        out.push_back(k.toStdString());
    return out;
}

void JsonHelpersTest::pickStringCases()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, keys);
    QFETCH(std::optional<QString>, expected);
    const auto owned = toKeys(keys);
    // Rows give one or two keys; the call below handles only those counts.
    QCOMPARE_LE(owned.size(), 2u);
    const Json value = Json::parse(json.toStdString());
    const auto result = owned.size() == 1 ? pickString(value, {owned[0]}) : pickString(value, {owned[0], owned[1]});
    QCOMPARE(result, expected);
}

void JsonHelpersTest::pickIntCases_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<qint64>>("expected");

    auto some = [](qint64 v) { return std::optional<qint64>(v); };
    // pickInt accepts integers; reals rounded half away from zero; and whole texts, decimal or
    // hex, with an optional sign and surrounding spaces. Any other value is passed over for the
    // next key.
    QTest::newRow("integer") << R"({"ping":42})"_ba << some(42);
    QTest::newRow("negative integer") << R"({"ping":-7})"_ba << some(-7);
    // "n/a" is skipped, so latency is read instead and 41.5 rounds to 42.
    QTest::newRow("text n/a then real 41.5") << R"({"ping":"n/a","latency":41.5})"_ba << some(42);
    QTest::newRow("half up") << R"({"ping":2.5})"_ba << some(3);
    QTest::newRow("half away from zero") << R"({"ping":-2.5})"_ba << some(-3);
    QTest::newRow("real below half") << R"({"ping":35.4})"_ba << some(35);
    QTest::newRow("text with spaces") << R"({"ping":" 17 "})"_ba << some(17);
    QTest::newRow("text with sign") << R"({"ping":"+8"})"_ba << some(8);
    QTest::newRow("text negative") << R"({"ping":"-7"})"_ba << some(-7);
    QTest::newRow("hex text") << R"({"ping":"0x2A"})"_ba << some(42);
    QTest::newRow("hex text upper X") << R"({"ping":"0X2a"})"_ba << some(42);
    QTest::newRow("negative hex text") << R"({"ping":"-0x10"})"_ba << some(-16);
    // Text with a fraction is not read, unlike a real number, so the next key's 5 wins.
    QTest::newRow("fraction text passed over") << R"({"ping":"42.0","latency":5})"_ba << some(5);
    QTest::newRow("text with unit passed over") << R"({"ping":"42 ms"})"_ba << std::optional<qint64>();
    QTest::newRow("blank text") << R"({"ping":"   "})"_ba << std::optional<qint64>();
    QTest::newRow("empty text") << R"({"ping":""})"_ba << std::optional<qint64>();
    QTest::newRow("bare sign") << R"({"ping":"-"})"_ba << std::optional<qint64>();
    QTest::newRow("bare hex prefix") << R"({"ping":"0x"})"_ba << std::optional<qint64>();
    QTest::newRow("bool") << R"({"ping":true})"_ba << std::optional<qint64>();
    QTest::newRow("later key") << R"({"ping_ms":"12"})"_ba << some(12);
    QTest::newRow("largest integer") << R"({"ping":9223372036854775807})"_ba << some(9223372036854775807LL);
    // Values that do not fit qint64 are passed over: the unsigned maximum, 1e300, a real at 2^63
    // and a 20-digit text.
    QTest::newRow("unsigned beyond range") << R"({"ping":18446744073709551615,"latency":1})"_ba << some(1);
    QTest::newRow("huge real passed over") << R"({"ping":1e300,"latency":2})"_ba << some(2);
    // 2^63 is one above the largest qint64, and no later key is present, so the result is empty.
    QTest::newRow("real at 2^63 passed over") << R"({"ping":9223372036854775808.0})"_ba << std::optional<qint64>();
    QTest::newRow("huge text passed over") << R"({"ping":"99999999999999999999"})"_ba << std::optional<qint64>();
    // The lowest qint64 still parses from text, although its magnitude is one above the largest
    // value.
    QTest::newRow("lowest integer text") << R"({"ping":"-9223372036854775808"})"_ba
                                         << some(std::numeric_limits<qint64>::min());
}

void JsonHelpersTest::pickIntCases()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<qint64>, expected);
    const Json value = Json::parse(json.toStdString());
    QCOMPARE(describe(pickInt(value, {"ping", "latency", "ping_ms", "pingMs"})), describe(expected));
}

void JsonHelpersTest::pickMapReturnsTheObjectItself()
{
    // data is an array and skipped. user is the first object, and the pointer must address that
    // member inside value itself.
    const Json value = Json::parse(R"({"data":[1],"user":{"a":1},"result":{"b":2}})");
    const Json *found = pickMap(value, {"data", "user", "result"});
    QVERIFY(found);
    QCOMPARE(found, &value["user"]);
    // A value that is not an object yields nullptr.
    QCOMPARE(pickMap(Json::parse("[]"), {"data"}), nullptr);
}

void JsonHelpersTest::extractAuthTokenCases_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<QString>>("expected");

    QTest::newRow("nested access_token") << R"({"data":{"access_token":"n1"}})"_ba << std::optional(u"n1"_s);
    // A top-level token wins over one in a nested object.
    QTest::newRow("top level wins") << R"({"data":{"token":"inner"},"token":"outer"})"_ba << std::optional(u"outer"_s);
    // Only one level is searched, and only the first listed member that is an object: user is not
    // looked at once data is an object.
    QTest::newRow("two levels deep") << R"({"data":{"user":{"token":"deep"}}})"_ba << std::optional<QString>();
    QTest::newRow("first nested object only")
        << R"({"data":{"name":"x"},"user":{"token":"u"}})"_ba << std::optional<QString>();
    // Each key has its level: bearer_token counts only at the top, and api_token only nested.
    QTest::newRow("bearer_token top level") << R"({"bearer_token":"b"})"_ba << std::optional(u"b"_s);
    QTest::newRow("bearer_token not nested") << R"({"data":{"bearer_token":"b"}})"_ba << std::optional<QString>();
    QTest::newRow("api_token nested") << R"({"result":{"api_token":"a"}})"_ba << std::optional(u"a"_s);
    QTest::newRow("api_token not top level") << R"({"api_token":"a"})"_ba << std::optional<QString>();
    QTest::newRow("data not an object skipped")
        << R"({"data":"x","user":{"apiToken":"u"}})"_ba << std::optional(u"u"_s);
    // The value is trimmed, but a Bearer prefix is kept.
    QTest::newRow("bearer prefix kept") << R"({"token":" Bearer abc "})"_ba << std::optional(u"Bearer abc"_s);
    QTest::newRow("array") << R"([{"token":"x"}])"_ba << std::optional<QString>();
    QTest::newRow("text") << R"("token")"_ba << std::optional<QString>();
    QTest::newRow("null") << "null"_ba << std::optional<QString>();
}

void JsonHelpersTest::extractAuthTokenCases()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(extractAuthToken(Json::parse(json.toStdString())), expected);
}

void JsonHelpersTest::loginResponseNeedsAToken_data()
{
    QTest::addColumn<QByteArray>("json");
    // Every reply without a non-empty token must throw a FormatException naming the missing token.
    QTest::newRow("empty token") << R"({"token":""})"_ba;
    QTest::newRow("no token") << R"({"user":{"name":"x"}})"_ba;
    QTest::newRow("array") << "[]"_ba;
    QTest::newRow("null") << "null"_ba;
}

void JsonHelpersTest::loginResponseNeedsAToken()
{
    QFETCH(QByteArray, json);
    try {
        LoginResponse::parse(Json::parse(json.toStdString()));
        QFAIL("a reply without a token must not parse");
    } catch (const FormatException &e) {
        QVERIFY(QString::fromUtf8(e.what()).contains(u"Login response did not contain a token."_s));
    }
}

void JsonHelpersTest::loginResponseKeepsTheTokenAsFound()
{
    // The token is found in a nested object and trimmed, keeping its prefix.
    QCOMPARE(LoginResponse::parse(Json::parse(R"({"data":{"token":" Bearer t1 "}})")).token, u"Bearer t1"_s);
}

void JsonHelpersTest::apiExceptionTextForms()
{
    // textForm writes the type name and the value joined by a dot.
    QCOMPARE(textForm(ApiExceptionType::timeout), u"ApiExceptionType.timeout"_s);
    QCOMPARE(textForm(ApiExceptionType::badRequest), u"ApiExceptionType.badRequest"_s);
    QCOMPARE(QString::fromUtf8(ApiException::timeoutError().what()), u"Request timed out. Try again."_s);
    QCOMPARE(ApiException::sessionExpired().type(), ApiExceptionType::unauthorized);
    QCOMPARE(ApiException::sessionExpired().message(), u"Session expired. Please sign in again."_s);
    QCOMPARE(ApiException::serverError().message(), u"Server error. Please try again later."_s);
    QCOMPARE(ApiException::networkError().message(), u"Network error. Check your connection and try again."_s);
    const auto bad = ApiException::badRequest(u"Validation error."_s);
    QCOMPARE(bad.type(), ApiExceptionType::badRequest);
    QCOMPARE(QString::fromUtf8(bad.what()), u"Validation error."_s);
    QCOMPARE(ApiException::unknown(u"boom \u00e9"_s).message(), u"boom \u00e9"_s);
    // serverError returns the same object on each call, so the two addresses are equal.
    QCOMPARE(&ApiException::serverError(), &ApiException::serverError());
}

void JsonHelpersTest::nothingThrowsOnOddInput_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("wrong kinds everywhere")
        << R"({"token":1,"access_token":[],"data":5,"user":"x","result":null,"ping":{},"latency":[1]})"_ba;
    QTest::newRow("huge numbers") << R"({"token":1e400,"ping":-1e308,"data":{"token":123456789012345678901234}})"_ba;
    // 500 nested arrays.
    QTest::newRow("deep nesting") << QByteArray(500, '[') + QByteArray(500, ']');
    QTest::newRow("scalars") << "3.5"_ba;
}

void JsonHelpersTest::nothingThrowsOnOddInput()
{
    QFETCH(QByteArray, json);
    // Parsed with the exception flag off, so every row reaches the helpers whatever the parser
    // made of it.
    const Json value = Json::parse(json.toStdString(), nullptr, false);
    QVERIFY(!pickString(value, {"token", "access_token"}));
    QVERIFY(!pickInt(value, {"ping", "latency"}));
    QVERIFY(!extractAuthToken(value));
}

QTEST_GUILESS_MAIN(JsonHelpersTest)
#include "test_json_helpers.moc"
