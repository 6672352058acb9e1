// Reading a server list reply: body decoding, finding the array and mapping
// each entry, against the bare JSON parse of the same text; and masking the
// reply's credentials for the console.
#include "api_replies.h"
#include "api_service.h"
#include "credential_mask.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

namespace {

// Builds a reply of count entries that cycle through three namings by i % 3, so 100 entries give
// 34, 33 and 33 of each; the array sits under data.servers beside a total, with success true at
// the top.
QByteArray serverListReply(int count)
{
    // A realistic mix of the key namings deployments use.
    Json servers = Json::array();
    for (int i = 0; i < count; ++i) {
        Json s = Json::object();
        switch (i % 3) {
        case 0:
            s["id"] = "srv-" + std::to_string(i);
            s["name"] = "Node " + std::to_string(i);
            s["country"] = "Germany";
            // Ping runs from 20 to 109; for example, i = 95 gives 20 + 5 = 25.
            s["ping"] = 20 + i % 90;
            s["udp_configuration"] = "[Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\n"
                                     "Address = 10.8.0."
                + std::to_string(i % 250 + 2)
                + "/32\nDNS = 10.8.0.1\n\n[Peer]\n"
                  "PublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n"
                  "Endpoint = 203.0.113.5:51820\nAllowedIPs = 0.0.0.0/0, ::/0\nPersistentKeepalive = 25";
            break;
        // The second naming gives its latency as a float, and the third gives ping_ms and
        // keepalive-like values as strings, so the mapping meets mixed value types as well as
        // mixed keys.
        case 1:
            s["server_id"] = "n" + std::to_string(i);
            s["title"] = "Edge " + std::to_string(i);
            s["location"] = "🇬🇧 UK - London";
            s["latency"] = 41.5;
            s["private_key"] = "yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=";
            s["peer_public_key"] = "xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=";
            s["wg_endpoint"] = "198.51.100.7:51820";
            s["client_address"] = "10.9.0.2/32";
            s["dns_servers"] = "1.1.1.1";
            s["allowedIPs"] = "0.0.0.0/0";
            s["keepalive"] = "25";
            break;
        default:
            s["uuid"] = "3f2c6b1e-" + std::to_string(i);
            s["hostname"] = "vpn" + std::to_string(i) + ".example.net";
            s["city"] = "Amsterdam";
            s["ping_ms"] = "35";
            s["wireguard_config"] = "[Interface]\nPrivateKey = k\nAddress = 10.0.0.2/32\n\n[Peer]\nPublicKey = p\n"
                                    "Endpoint = vpn.example.net:51820";
            s["status"] = "online";
            s["load"] = 0.42;
            break;
        }
        servers.push_back(std::move(s));
    }
    Json reply = Json::object();
    reply["success"] = true;
    reply["data"] = Json{{"servers", std::move(servers)}, {"total", count}};
    // dump() with its defaults writes compact text with no indentation, which is the body every
    // benchmark here reads.
    return QByteArray::fromStdString(reply.dump());
}

// The floor for serverListMapping: only the JSON parse of the same bytes, with no character-set
// decoding and no mapping.
void bareParse(benchmark::State &state)
{
    const QByteArray body = serverListReply(int(state.range(0)));
    for (auto _ : state) {
        // Parsing straight from the byte pointers avoids first copying the body into a
        // std::string.
        Json decoded = Json::parse(body.constData(), body.constData() + body.size());
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
    state.SetComplexityN(state.range(0));
}

// The client's path for one reply: decodeBody by content type, _tryDecode, _extractList to find
// the array, then _parseServerList for the entries.
void serverListMapping(benchmark::State &state)
{
    const QByteArray body = serverListReply(int(state.range(0)));
    const QString contentType = QStringLiteral("application/json");
    for (auto _ : state) {
        const auto decoded = ApiReplies::_tryDecode(ApiReplies::decodeBody(body, contentType));
        const Json *items = ApiReplies::_extractList(*decoded);
        auto servers = ApiReplies::_parseServerList(*items);
        // A mapping that dropped entries of any naming would otherwise show up as a faster time;
        // SkipWithError marks the run as failed instead.
        if (servers.size() != state.range(0))
            state.SkipWithError("wrong number of servers");
        benchmark::DoNotOptimize(servers);
    }
    // The bytes counted are the UTF-8 body, so its throughput compares directly with bareParse.
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
    state.SetComplexityN(state.range(0));
}

// The whole reply, as a console line without a length limit would mask it.
void maskReply(benchmark::State &state)
{
    // The conversion to QString happens once, outside the loop, so only the masking is timed.
    const QString body = QString::fromUtf8(serverListReply(int(state.range(0))));
    for (auto _ : state) {
        QString masked = maskCredentials(body);
        benchmark::DoNotOptimize(masked);
    }
    // The bytes counted are UTF-16: a body of 1,000 characters counts 2,000 bytes per iteration,
    // so this figure does not line up with the byte rates of the other two.
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size() * int64_t(sizeof(QChar)));
    state.SetComplexityN(state.range(0));
}

} // namespace

// A multiplier of 10 over 100 to 100000 gives the arguments 100, 1000, 10000 and 100000;
// Complexity() fits the times against the N set by SetComplexityN.
BENCHMARK(bareParse)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(serverListMapping)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond)->Complexity();

BENCHMARK(maskReply)->Arg(1000)->Arg(4000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
