// The Windows layer's plain functions; these run natively and under Wine.

#include "test_harness.h"

#include "tunnel_names.h"
#include "tunnel_stage.h"
#include "tunnel_status.h"

#include <cstring>
#include <vector>

using namespace korvi::win;
using korvi::test::describe;

// Expects names of 1 to 32 characters drawn from letters, digits and "=+.-_". Reserved device
// names are rejected in any letter case and even with an extension ("con.conf"), while "COM0" and
// "CONSOLE" are accepted.
TEST_CASE(tunnelNamesAreCheckedLikeWireGuardDoes)
{
    struct {
        const wchar_t *name;
        bool valid;
    } const table[] = {
        {L"rozizar", true},
        {L"wg=+.-_09AZ", true},
        {L"abcdefghijklmnopqrstuvwxyz012345", true}, // 32 characters
        {L"abcdefghijklmnopqrstuvwxyz0123456", false},
        {L"", false},
        {L"two words", false},
        {L"wg/0", false},
        {L"wg\\0", false},
        {L"wg$0", false},
        {L"\u00e4", false},
        {L"CON", false},
        {L"con.conf", false},
        {L"Nul", false},
        {L"COM1", false},
        {L"lpt9", false},
        {L"COM0", true},
        {L"CONSOLE", true},
    };
    for (const auto &row : table) {
        ROW(describe(row.name));
        CHECK_EQ(isValidTunnelName(row.name), row.valid);
    }
}

TEST_CASE(serviceConfigurationAndPipeAreNamedAfterTheInterface)
{
    CHECK_EQ(tunnelServiceName(L"rozizar"), std::wstring(L"WireGuardTunnel$rozizar"));
    CHECK_EQ(tunnelControlPipe(L"rozizar"), std::wstring(L"\\\\.\\pipe\\ProtectedPrefix\\Administrators\\WireGuard\\rozizar"));
    CHECK_EQ(tunnelConfigPath(L"C:\\Program Files\\Korvi\\Data", L"rozizar"),
             std::wstring(L"C:\\Program Files\\Korvi\\Data\\rozizar.conf"));
    // A trailing backslash on the directory must not be doubled in the path.
    CHECK_EQ(tunnelConfigPath(L"C:\\Data\\", L"rozizar"), std::wstring(L"C:\\Data\\rozizar.conf"));
}

// Expects every argument to be wrapped in quotes. Backslashes are doubled only where they precede
// a quote or the closing quote: "C:\folder\" ends in two backslashes so that the closing quote
// stays unescaped. The UNC prefix in the last row stays as it is.
TEST_CASE(argumentsAreQuotedForCommandLineToArgv)
{
    struct {
        const wchar_t *argument;
        const wchar_t *quoted;
    } const table[] = {
        {L"plain", L"\"plain\""},
        {L"", L"\"\""},
        {L"C:\\Program Files\\a b.conf", L"\"C:\\Program Files\\a b.conf\""},
        {L"C:\\folder\\", L"\"C:\\folder\\\\\""},
        {L"C:\\folder\\\\", L"\"C:\\folder\\\\\\\\\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"\\\\server\\share\\x.conf", L"\"\\\\server\\share\\x.conf\""},
    };
    for (const auto &row : table) {
        ROW(describe(row.argument));
        CHECK_EQ(quoteArgument(row.argument), std::wstring(row.quoted));
    }
    CHECK_EQ(serviceCommandLine(L"C:\\Program Files\\Korvi\\korvi-tunnel-service.exe", L"C:\\Data\\rozizar.conf"),
             std::wstring(L"\"C:\\Program Files\\Korvi\\korvi-tunnel-service.exe\" /service \"C:\\Data\\rozizar.conf\""));
}

namespace {

// The same key that device() writes; every problem text is checked not to contain it.
constexpr const char *kPrivateKey = "e84a434e8025528aa827bf948ab185d24c759e875b0d99ac2c4321db3df85971";

std::string peer(const char *publicKey, const char *seconds, const char *nanoseconds, const char *rx, const char *tx)
{
    return std::string("public_key=") + publicKey + "\npreshared_key=0000000000000000000000000000000000000000000000000000000000000000\n"
        + "protocol_version=1\nendpoint=198.51.100.7:51820\nlast_handshake_time_sec=" + seconds
        + "\nlast_handshake_time_nsec=" + nanoseconds + "\ntx_bytes=" + tx + "\nrx_bytes=" + rx
        + "\npersistent_keepalive_interval=25\nallowed_ip=0.0.0.0/0\nallowed_ip=::/0\n";
}

std::string device()
{
    return std::string("private_key=") + kPrivateKey + "\nlisten_port=51820\n";
}

} // namespace

// Expects the latest handshake across all peers, compared by seconds first: 1700000100 s beats
// 1700000000 s with 999999999 ns. Traffic is summed (10+1 = 11 rx, 20+2 = 22 tx) and each
// public_key counts as one peer. Unknown keys are skipped, and 2^64-1 is still a valid counter.
TEST_CASE(controlPipeRepliesGiveHandshakeAndTraffic)
{
    const char *keyA = "b85996fecc9c7f1fc6d2572a76eda11d59bcd20be8e543b15ce4bd85a8e75a33";
    const char *keyB = "58402e695ba1772b1cc9309755f043251ea77fdcf10fbe63989ceb7e19321376";
    struct {
        const char *label;
        std::string reply;
        std::int64_t seconds;
        std::uint32_t nanoseconds;
        std::uint64_t rx;
        std::uint64_t tx;
        int peers;
    } const table[] = {
        {"one peer", device() + peer(keyA, "1700000000", "5", "1024", "2048") + "errno=0\n\n", 1700000000, 5, 1024, 2048, 1},
        {"no handshake yet", device() + peer(keyA, "0", "0", "0", "148") + "errno=0\n\n", 0, 0, 0, 148, 1},
        {"latest of two peers, traffic summed",
         device() + peer(keyA, "1700000000", "900", "10", "20") + peer(keyB, "1700000000", "901", "1", "2") + "errno=0\n\n",
         1700000000, 901, 11, 22, 2},
        {"earlier peer is the latest",
         device() + peer(keyA, "1700000100", "0", "0", "0") + peer(keyB, "1700000000", "999999999", "0", "0") + "errno=0\n\n",
         1700000100, 0, 0, 0, 2},
        {"no peers", device() + "errno=0\n\n", 0, 0, 0, 0, 0},
        {"unknown keys are skipped", device() + "future_key=x\n" + peer(keyA, "7", "0", "1", "1") + "other=1\nerrno=0\n\n", 7, 0,
         1, 1, 1},
        {"largest counters", device() + peer(keyA, "1", "0", "18446744073709551615", "0") + "errno=0\n\n", 1, 0,
         18446744073709551615ull, 0, 1},
    };
    for (const auto &row : table) {
        ROW(row.label);
        const UapiReply parsed = parseUapiGetReply(row.reply);
        CHECK_EQ(parsed.problem, std::string());
        REQUIRE(parsed.status.has_value());
        CHECK_EQ(parsed.status->lastHandshakeSeconds, row.seconds);
        CHECK_EQ(parsed.status->lastHandshakeNanoseconds, row.nanoseconds);
        CHECK_EQ(parsed.status->rxBytes, row.rx);
        CHECK_EQ(parsed.status->txBytes, row.tx);
        CHECK_EQ(parsed.status->peers, row.peers);
    }
}

TEST_CASE(malformedAndFailedRepliesGiveAProblemWithoutTheKey)
{
    const char *key = "b85996fecc9c7f1fc6d2572a76eda11d59bcd20be8e543b15ce4bd85a8e75a33";
    struct {
        const char *label;
        std::string reply;
        const char *problem;
    } const table[] = {
        {"errno set", "errno=5\n\n", "The tunnel answered with errno=5."},
        {"errno after data", device() + "errno=22\n\n", "The tunnel answered with errno=22."},
        {"empty", "", "The tunnel's reply is incomplete."},
        {"no final empty line", device() + "errno=0\n", "The tunnel's reply is incomplete."},
        {"no errno line", device() + "\n", "The tunnel's reply is incomplete."},
        {"cut off mid-peer", device() + "public_key=" + key + "\nlast_handshake_time_sec=1", "The tunnel's reply is incomplete."},
        {"line without =", device() + "garbage\nerrno=0\n\n", "The tunnel's reply is malformed at line 3: no key=value."},
        {"empty line inside", device() + "\nerrno=0\n\n", "The tunnel's reply is malformed at line 3: no key=value."},
        {"empty key", "=1\nerrno=0\n\n", "The tunnel's reply is malformed at line 1: no key=value."},
        {"peer value first", "rx_bytes=1\nerrno=0\n\n", "The tunnel's reply is malformed at line 1: a peer value before any peer."},
        {"text counter", peer(key, "1", "0", "many", "0") + "errno=0\n\n",
         "The tunnel's reply is malformed at line 8: a value out of range."},
        {"negative handshake", peer(key, "-1", "0", "0", "0") + "errno=0\n\n",
         "The tunnel's reply is malformed at line 5: a value out of range."},
        {"nanoseconds past a second", peer(key, "1", "1000000000", "0", "0") + "errno=0\n\n",
         "The tunnel's reply is malformed at line 6: a value out of range."},
        {"counter overflow", peer(key, "1", "0", "18446744073709551616", "0") + "errno=0\n\n",
         "The tunnel's reply is malformed at line 8: a value out of range."},
        {"errno not a number", "errno=x\n\n", "The tunnel's reply is malformed at line 1: errno is not a number."},
    };
    for (const auto &row : table) {
        ROW(row.label);
        const UapiReply parsed = parseUapiGetReply(row.reply);
        CHECK(!parsed.status.has_value());
        CHECK_EQ(parsed.problem, std::string(row.problem));
        // No problem text may echo the private key, whatever the input.
        CHECK(parsed.problem.find(kPrivateKey) == std::string::npos);
    }
}

// Complete only when the text ends with an errno line followed by the blank line, so "\n\n" alone
// is not complete.
TEST_CASE(aReplyIsCompleteAtItsErrnoLineAndEmptyLine)
{
    struct {
        const char *received;
        bool complete;
    } const table[] = {
        {"errno=0\n\n", true},
        {"listen_port=1\nerrno=0\n\n", true},
        {"listen_port=1\nerrno=0\n", false},
        {"listen_port=1\n", false},
        {"listen_port=1\n\n", false},
        {"\n\n", false},
        {"", false},
    };
    for (const auto &row : table) {
        ROW(describe(row.received));
        CHECK_EQ(isCompleteUapiReply(row.received), row.complete);
    }
}

// A handshake exactly kStaleHandshakeSeconds old still counts as connected, and one second older
// counts as reconnecting. `none` is the running case with no handshake yet.
TEST_CASE(stagesFollowTheServiceStateAndTheHandshake)
{
    const std::int64_t now = 1700000000;
    const TunnelStatus fresh{now - 5, 0, 1, 1, 1};
    const TunnelStatus edge{now - kStaleHandshakeSeconds, 0, 1, 1, 1};
    const TunnelStatus stale{now - kStaleHandshakeSeconds - 1, 0, 1, 1, 1};
    const TunnelStatus none{0, 0, 0, 0, 1};
    struct {
        const char *label;
        ServiceState state;
        std::optional<TunnelStatus> status;
        TunnelStage stage;
    } const table[] = {
        {"not installed", ServiceState::notInstalled, std::nullopt, TunnelStage::disconnected},
        {"stopped", ServiceState::stopped, fresh, TunnelStage::disconnected},
        {"starting", ServiceState::startPending, std::nullopt, TunnelStage::connecting},
        {"running, pipe not readable", ServiceState::running, std::nullopt, TunnelStage::connecting},
        {"running, no handshake", ServiceState::running, none, TunnelStage::connecting},
        {"running, fresh handshake", ServiceState::running, fresh, TunnelStage::connected},
        {"running, handshake at the limit", ServiceState::running, edge, TunnelStage::connected},
        {"running, stale handshake", ServiceState::running, stale, TunnelStage::reconnecting},
        {"stopping", ServiceState::stopPending, fresh, TunnelStage::disconnecting},
        {"pausing", ServiceState::pausePending, fresh, TunnelStage::noConnection},
        {"paused", ServiceState::paused, fresh, TunnelStage::noConnection},
        {"continuing", ServiceState::continuePending, fresh, TunnelStage::connecting},
    };
    for (const auto &row : table) {
        ROW(row.label);
        CHECK_EQ(stageForService(row.state, row.status, now), row.stage);
    }
}

namespace {

// Buffers laid out like wireguard.dll's WireGuardGetConfiguration fills them.
class DriverBuffer
{
public:
    // An 80-byte zeroed header with the peer count written as 32 bits at offset 72.
    explicit DriverBuffer(std::uint32_t peers)
        : m_bytes(80)
    {
        put(72, peers);
    }

    // A peer with `allowedIps` entries after it.
    DriverBuffer &peer(std::uint64_t handshakeFiletime, std::uint64_t tx, std::uint64_t rx, std::uint32_t allowedIps)
    {
        // Each peer takes 136 bytes plus 24 per allowed address. Relative to the peer's start, tx
        // is at 104, rx at 112, the handshake FILETIME at 120 and the allowed-address count at
        // 128.
        const size_t at = m_bytes.size();
        m_bytes.resize(at + 136 + allowedIps * 24);
        put(at + 104, tx);
        put(at + 112, rx);
        put(at + 120, handshakeFiletime);
        put(at + 128, allowedIps);
        return *this;
    }

    // Claims another count of allowed addresses for the first peer.
    DriverBuffer &firstPeerAllowedIps(std::uint32_t count)
    {
        // The first peer starts right after the 80-byte header, so its count field is at 208.
        put(80 + 128, count);
        return *this;
    }

    std::span<const std::byte> bytes(size_t cut = 0) const
    {
        // `cut` drops that many trailing bytes to build truncated inputs.
        return std::span(m_bytes).first(m_bytes.size() - cut);
    }

private:
    template<typename Value>
    void put(size_t at, Value value)
    {
        // memcpy allows unaligned offsets and writes in host byte order.
        std::memcpy(m_bytes.data() + at, &value, sizeof value);
    }

    std::vector<std::byte> m_bytes;
};

// FILETIME of a Unix time.
constexpr std::uint64_t filetime(std::uint64_t seconds, std::uint64_t hundredNanoseconds = 0)
{
    // The offset is the number of seconds from 1601 to 1970, and a FILETIME counts 10,000,000
    // ticks per second. filetime(1700000000, 7) therefore expects 700 nanoseconds.
    return (seconds + 11644473600ull) * 10'000'000 + hundredNanoseconds;
}

} // namespace

// A zero FILETIME means no handshake yet. Note the peer() argument order (handshake, tx, rx)
// against the table's rx, tx columns: the first peer of the last row gives rx 10 and tx 20.
TEST_CASE(driverConfigurationGivesHandshakeAndTraffic)
{
    struct {
        const char *label;
        DriverBuffer buffer;
        std::int64_t seconds;
        std::uint32_t nanoseconds;
        std::uint64_t rx;
        std::uint64_t tx;
        int peers;
    } const table[] = {
        {"no peers", DriverBuffer(0), 0, 0, 0, 0, 0},
        {"one peer", DriverBuffer(1).peer(filetime(1700000000, 7), 2048, 1024, 2), 1700000000, 700, 1024, 2048, 1},
        {"no handshake yet", DriverBuffer(1).peer(0, 148, 0, 1), 0, 0, 0, 148, 1},
        {"latest of two peers, traffic summed",
         DriverBuffer(2).peer(filetime(1700000100), 20, 10, 1).peer(filetime(1700000000, 9), 2, 1, 3), 1700000100, 0, 11, 22, 2},
    };
    for (const auto &row : table) {
        ROW(row.label);
        const std::optional<TunnelStatus> status = parseDriverConfiguration(row.buffer.bytes());
        REQUIRE(status.has_value());
        CHECK_EQ(status->lastHandshakeSeconds, row.seconds);
        CHECK_EQ(status->lastHandshakeNanoseconds, row.nanoseconds);
        CHECK_EQ(status->rxBytes, row.rx);
        CHECK_EQ(status->txBytes, row.tx);
        CHECK_EQ(status->peers, row.peers);
    }
}

// Each row claims more bytes than it holds. Two peers are announced but only one is present, a cut
// of 24 removes one of two allowed addresses, and a count of 0xffffffff must be refused rather
// than read past the buffer.
TEST_CASE(shortDriverConfigurationsAreRefused)
{
    struct {
        const char *label;
        DriverBuffer buffer;
        size_t cut;
    } const table[] = {
        {"interface cut short", DriverBuffer(0), 1},
        {"announced peer missing", DriverBuffer(2).peer(filetime(1), 0, 0, 0), 0},
        {"peer cut short", DriverBuffer(1).peer(filetime(1), 0, 0, 0), 1},
        {"allowed addresses cut short", DriverBuffer(1).peer(filetime(1), 0, 0, 2), 24},
        {"absurd allowed address count", DriverBuffer(1).peer(filetime(1), 0, 0, 0).firstPeerAllowedIps(0xffffffffu), 0},
    };
    for (const auto &row : table) {
        ROW(row.label);
        CHECK(!parseDriverConfiguration(row.buffer.bytes(row.cut)).has_value());
    }
}
