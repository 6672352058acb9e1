// The whole road of a server list, as the window's thread takes it: the reply
// over HTTPS from a local panel, body decoding, the masked and cut console
// lines, finding the array, mapping every entry and the catalogue's update.
// The growth must stay linear; the console lines are written to a sink that
// only counts them.
#include "api_service.h"
#include "console.h"
#include "https_fixture.h"
#include "platform_factory.h"
#include "server_provider.h"
#include "storage_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

#include <string>

namespace {

// Entries of about 120 bytes, each with a private key for the mask to find:
// 100,000 of them stay under the client's 16 MiB reply limit.
QByteArray compactServerList(int count)
{
    std::string body = "{\"data\":[";
    body.reserve(size_t(count) * 128);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            body += ',';
        const std::string n = std::to_string(i);
        body += "{\"id\":\"n" + n + "\",\"name\":\"Node " + n + "\",\"country\":\"Germany\",\"ping\":" +
                std::to_string(20 + i % 90) +
                ",\"private_key\":\"yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\",\"endpoint\":\"203.0.113.5:51820\"}";
    }
    body += "]}";
    return QByteArray::fromStdString(body);
}

void catalogueLoad(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir folder;
    HttpsFixture panel;
    const QByteArray body = compactServerList(count);
    panel.answer(QStringLiteral("/api/servers?per_page=200"), FixtureReply{200, body});
    StorageService store(makeTokenSealer(), folder.filePath(QStringLiteral("prefs.ini")));
    ApiService api(store, panel.hosts());
    ServerProvider servers(api, store);
    qsizetype lines = 0;
    ScopedConsoleSink console([&lines](const QString &) { ++lines; });

    for (auto _ : state) {
        QCoro::waitFor(servers.loadServers());
        if (servers.servers().size() != count)
            state.SkipWithError("wrong number of servers");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
    state.SetComplexityN(count);
    benchmark::DoNotOptimize(lines);
}

} // namespace

BENCHMARK(catalogueLoad)->Arg(100)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
