// Test-only stand-in for WireGuard's tunnel.dll: the same entry point, run by
// the real service executable inside a real Windows service. Instead of a
// tunnel it serves the userspace control protocol on the tunnel's pipe: the
// first "get" has no handshake yet, later ones a fresh one. A configuration
// without an [Interface] section fails the start the way WireGuard does, with
// a service-specific error (2, "cannot load the configuration").

#include "tunnel_names.h"

#include <windows.h>

#include <ctime>
#include <string>

namespace {

// Set once by WireGuardTunnelService before the dispatcher starts, and read by serviceMain and
// report.
std::wstring g_serviceName;
std::wstring g_configFile;
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
HANDLE g_stopEvent = nullptr;
// Raised by serviceMain only after the stop event fires; the pipe thread checks it after each
// connection to know that the client is the stop wake-up, not a real request.
volatile LONG g_stopping = 0;

// Stop is accepted only while running, and pending states get a 3000 ms wait hint. A nonzero
// serviceError becomes ERROR_SERVICE_SPECIFIC_ERROR with that code: report(SERVICE_STOPPED, 2) is
// how a bad configuration fails the start.
void report(DWORD state, DWORD serviceError = 0)
{
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    status.dwWin32ExitCode = serviceError ? ERROR_SERVICE_SPECIFIC_ERROR : NO_ERROR;
    status.dwServiceSpecificExitCode = serviceError;
    status.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 3000;
    SetServiceStatus(g_statusHandle, &status);
}

// Reads at most 64 KiB in one ReadFile. A missing file, or a failed read that leaves `read` at 0,
// gives an empty string, which then lacks "[Interface]" and fails the start.
std::string readConfig()
{
    const HANDLE file = CreateFileW(g_configFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string text(65536, '\0');
    DWORD read = 0;
    ReadFile(file, text.data(), DWORD(text.size()), &read, nullptr);
    CloseHandle(file);
    text.resize(read);
    return text;
}

// Request 0 reports handshake time 0, and later requests report the current time. The counters
// grow with the request number: request 2 gives tx 148*3 = 444 and rx 92*2 = 184.
std::string reply(int request)
{
    const long long handshake = request == 0 ? 0 : static_cast<long long>(std::time(nullptr));
    return "private_key=e84a434e8025528aa827bf948ab185d24c759e875b0d99ac2c4321db3df85971\nlisten_port=51820\n"
           "public_key=b85996fecc9c7f1fc6d2572a76eda11d59bcd20be8e543b15ce4bd85a8e75a33\nprotocol_version=1\n"
           "last_handshake_time_sec="
        + std::to_string(handshake) + "\nlast_handshake_time_nsec=0\ntx_bytes=" + std::to_string(148 * (request + 1))
        + "\nrx_bytes=" + std::to_string(92 * request) + "\nerrno=0\n\n";
}

// Each pass creates a single-instance pipe, serves one client and tears the pipe down. The counter
// advances on every connection, including those that send something other than a get.
DWORD WINAPI servePipe(void *parameter)
{
    const std::wstring &name = *static_cast<const std::wstring *>(parameter);
    for (int request = 0;; ++request) {
        const HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                             1, 4096, 4096, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE)
            return 1;
        // ERROR_PIPE_CONNECTED means the client connected between CreateNamedPipeW and
        // ConnectNamedPipe, which still counts as connected.
        const bool connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
        if (g_stopping || !connected) {
            CloseHandle(pipe);
            if (g_stopping)
                return 0;
            continue;
        }
        std::string received;
        char buffer[256];
        DWORD read = 0;
        // Reads until the blank line that ends a request, or until the client closes or a read
        // fails.
        while (received.find("\n\n") == std::string::npos && ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
            received.append(buffer, read);
        // Only an exact "get=1\n\n" is answered; any other request is disconnected with no reply.
        if (received == "get=1\n\n") {
            const std::string answer = reply(request);
            DWORD written = 0;
            WriteFile(pipe, answer.data(), DWORD(answer.size()), &written, nullptr);
            // Waits for the client to read the reply, because disconnecting first would discard
            // unread data.
            FlushFileBuffers(pipe);
        }
        DisconnectNamedPipe(pipe);
        CloseHandle(pipe);
    }
}

DWORD WINAPI control(DWORD code, DWORD, void *, void *)
{
    if (code == SERVICE_CONTROL_STOP) {
        report(SERVICE_STOP_PENDING);
        SetEvent(g_stopEvent);
    }
    return NO_ERROR;
}

void WINAPI serviceMain(DWORD, wchar_t **)
{
    g_statusHandle = RegisterServiceCtrlHandlerExW(g_serviceName.c_str(), control, nullptr);
    report(SERVICE_START_PENDING);
    if (readConfig().find("[Interface]") == std::string::npos) {
        report(SERVICE_STOPPED, 2);
        return;
    }
    // The file name after the last backslash with its extension dropped, so "C:\Data\rozizar.conf"
    // gives "rozizar". A name without a dot is kept whole because rfind returns npos.
    const std::wstring stem = g_configFile.substr(g_configFile.find_last_of(L'\\') + 1);
    // Static because the pipe thread keeps a pointer to it for its whole life.
    static std::wstring pipeName;
    pipeName = korvi::win::tunnelControlPipe(stem.substr(0, stem.rfind(L'.')));
    // Manual-reset, so the event stays signalled once control sets it.
    g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE server = CreateThread(nullptr, 0, servePipe, &pipeName, 0, nullptr);
    report(SERVICE_RUNNING);
    WaitForSingleObject(g_stopEvent, INFINITE);

    // Wakes the pipe server from its wait for a client.
    InterlockedExchange(&g_stopping, 1);
    // Connecting as a client completes the thread's pending ConnectNamedPipe. The flag is set
    // first so that the thread exits instead of serving this connection.
    const HANDLE wake = CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (wake != INVALID_HANDLE_VALUE)
        CloseHandle(wake);
    // Waits at most 5 seconds and reports stopped whether or not the thread has ended.
    WaitForSingleObject(server, 5000);
    CloseHandle(server);
    report(SERVICE_STOPPED);
}

} // namespace

extern "C" __declspec(dllexport) bool WireGuardTunnelService(const wchar_t *configFile)
{
    g_configFile = configFile;
    const std::wstring stem = g_configFile.substr(g_configFile.find_last_of(L'\\') + 1);
    // Uses the same stem rule as serviceMain, so the registered service name and the pipe name
    // come from the same interface name.
    g_serviceName = korvi::win::tunnelServiceName(stem.substr(0, stem.rfind(L'.')));
    SERVICE_TABLE_ENTRYW table[] = {{g_serviceName.data(), serviceMain}, {nullptr, nullptr}};
    // Blocks until the service stops and returns the dispatcher's result.
    return StartServiceCtrlDispatcherW(table);
}
