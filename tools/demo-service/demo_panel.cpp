/*
 * Answers a small JSON account API for one fixed account. handle dispatches on the exact method
 * and path. login validates the body and credentials, then issues a random hex token and keeps it
 * in m_tokens. Device registration and the server list answer only requests whose Bearer header
 * matches an issued token. serverList builds three entries from the same DemoNetwork keys and
 * addresses, in three different shapes. Any other route gets 404.
 */
#include "demo_panel.h"

#include "console.h"

#include <nlohmann/json.hpp>

#include <sodium.h>


using namespace Qt::Literals::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

HttpsReply json(int status, const Json &body)
{
    return {status, QByteArray::fromStdString(body.dump()), "application/json"};
}

HttpsReply unauthenticated()
{
    return json(401, {{"message", "Unauthenticated."}});
}

HttpsReply invalid(const char *field, const char *text)
{
    // Produces {"message": text, "errors": {field: [text]}}, so the missing email case becomes 422
    // with errors.email holding that one sentence.
    return json(422, {{"message", text}, {"errors", {{field, Json::array({text})}}}});
}

bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    // The size check comes first because sodium_memcmp compares only the given length;
    // equal-length inputs are then compared in time that does not depend on where they differ.
    return a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

std::string text(const QString &value)
{
    return value.toStdString();
}

} // namespace

DemoNetwork DemoNetwork::generate()
{
    DemoNetwork network;
    network.client = WireGuardKeyPair::generate();
    network.peer = WireGuardKeyPair::generate();
    return network;
}

DemoPanel::DemoPanel(QString email, QString password, DemoNetwork network)
    : m_email(std::move(email))
    , m_password(std::move(password))
    , m_network(std::move(network))
{ }

HttpsReply DemoPanel::handle(const HttpsRequest &request)
{
    HttpsReply reply;
    // path excludes the query string, so "/api/servers?page=2" still reaches the server list.
    if (request.method == "POST" && request.path == u"/public/api/login"_s)
        reply = login(request);
    else if (request.method == "POST" && request.path == u"/api/device_register"_s)
        reply = authorized(request) ? json(200, {{"registered", true}}) : unauthenticated();
    else if (request.method == "GET" && request.path == u"/api/servers"_s)
        reply = authorized(request) ? HttpsReply{200, serverList(), "application/json"} : unauthenticated();
    else
        reply = json(404, {{"message", "Not found."}});
    // Logs the method, target and status but never the body, so passwords do not reach the log.
    qCDebug(lcDemo, "demo: %s %s -> %d", request.method.constData(), qPrintable(request.target()), reply.status);
    return reply;
}

HttpsReply DemoPanel::login(const HttpsRequest &request)
{
    // With no callback and exceptions off, bad JSON yields a discarded value that is not an
    // object. Malformed bodies therefore get the same 422 as a missing email.
    const Json body = Json::parse(request.body.toStdString(), nullptr, false);
    if (!body.is_object())
        return invalid("email", "The email field is required.");
    const auto email = body.find("email");
    if (email == body.end() || !email->is_string() || email->get<std::string>().empty())
        return invalid("email", "The email field is required.");
    const auto password = body.find("password");
    if (password == body.end() || !password->is_string() || password->get<std::string>().empty())
        return invalid("password", "The password field is required.");
    const QString givenEmail = QString::fromStdString(email->get<std::string>());
    const QByteArray givenPassword = QByteArray::fromStdString(password->get<std::string>());
    // The email is compared case-insensitively and the password byte for byte on its UTF-8 form; a
    // wrong email and a wrong password give the same answer.
    if (givenEmail.compare(m_email, Qt::CaseInsensitive) != 0 || !sameSecret(givenPassword, m_password.toUtf8()))
        return json(401, {{"message", "These credentials do not match our records."}});

    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    // 32 random bytes become a 64-character lowercase hex token, which is what the client sends
    // back after "Bearer ".
    const QByteArray token = QByteArray(reinterpret_cast<const char *>(raw), sizeof raw).toHex();
    m_tokens.insert(token);
    return json(200, {{"token", token.toStdString()}, {"user", {{"email", text(m_email)}}}});
}

bool DemoPanel::authorized(const HttpsRequest &request) const
{
    const QByteArray header = request.header("Authorization");
    if (!header.startsWith("Bearer "))
        return false;
    // mid(7) drops exactly "Bearer ", so the scheme must match that case and be followed by a
    // single space.
    const QByteArray token = header.mid(7);
    for (const QByteArray &issued : m_tokens) {
        if (sameSecret(token, issued))
            return true;
    }
    return false;
}

QByteArray DemoPanel::serverList() const
{
    // The full configuration text and the separate fields come from the same values, so all three
    // entries describe one and the same tunnel.
    const DemoNetwork &n = m_network;
    // Every entry leads to the one local peer; two deliver a whole
    // configuration, one the separate values, as different panels do.
    const QString config = u"[Interface]\nPrivateKey = "_s + n.client.privateKey + u"\nAddress = "_s + n.clientAddress
        + u"\n\n[Peer]\nPublicKey = "_s + n.peer.publicKey + u"\nEndpoint = "_s + n.endpoint + u"\nAllowedIPs = "_s
        + n.tunnelSubnet + u"\nPersistentKeepalive = 25\n"_s;
    Json servers = Json::array();
    servers.push_back({{"id", "demo-de-local"},
                       {"name", "🇩🇪 Germany - Local demo"},
                       {"country", "🇩🇪 Germany"},
                       {"ping", 12},
                       {"udp_configuration", text(config)}});
    servers.push_back({{"id", "demo-nl-local"},
                       {"name", "🇳🇱 Netherlands - Local demo"},
                       {"country", "🇳🇱 Netherlands"},
                       {"ping", 18},
                       {"private_key", text(n.client.privateKey)},
                       {"public_key", text(n.peer.publicKey)},
                       {"endpoint", text(n.endpoint)},
                       {"address", text(n.clientAddress)},
                       {"allowed_ips", text(n.tunnelSubnet)},
                       {"persistent_keepalive", "25"}});
    servers.push_back({{"id", "demo-se-local"},
                       {"name", "🇸🇪 Sweden - Local demo"},
                       {"country", "🇸🇪 Sweden"},
                       {"wireguard_config", text(config)}});
    // The envelope is {"data": [...], "meta": {"total": 3}}, with total taken from the array.
    return QByteArray::fromStdString(Json{{"data", servers}, {"meta", {{"total", servers.size()}}}}.dump());
}
