/*
 * Installs, starts, stops and queries a Windows service that runs one WireGuard tunnel, and keeps
 * its configuration file in a folder that only SYSTEM and Administrators can open. start makes the
 * folder private with ensurePrivateFolder, writes the file with writePrivateFile, replaces a
 * leftover service of the same name, then creates, configures and starts a new one, removing the
 * service and file again when creating, configuring or starting fails; stop reverses this. RAII
 * wrappers close service-manager handles, kernel handles and LocalAlloc memory on every exit path,
 * throws included. status asks the tunnel's overlapped control pipe first and otherwise reads the
 * driver's binary configuration through wireguard.dll. Every wait polls in kPollStep steps against
 * a GetTickCount64 deadline.
 */
#include "tunnel_service.h"

#include "tunnel_names.h"
#include "windows_error.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

namespace korvi::win {

// state() casts dwCurrentState straight into ServiceState; if the enum's numbering ever drifted
// from the SERVICE_* constants, the build would fail here instead of reporting wrong states.
static_assert(DWORD(ServiceState::stopped) == SERVICE_STOPPED && DWORD(ServiceState::running) == SERVICE_RUNNING
              && DWORD(ServiceState::paused) == SERVICE_PAUSED);

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed OpenServiceW or
// CreateServiceW, which returns null, needs no extra check before the handle leaves scope.
struct ServiceHandleCloser {
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleCloser>;

// INVALID_HANDLE_VALUE is not null, so callers test for it before wrapping a CreateFileW result,
// as openPipe and writePrivateFile do.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Frees the descriptor that ConvertStringSecurityDescriptorToSecurityDescriptorW allocates with
// LocalAlloc.
struct LocalFreer {
    void operator()(void *memory) const { LocalFree(memory); }
};

// With the default stopTimeout of 30000 ms, a stop wait makes up to about 600 status queries.
constexpr std::chrono::milliseconds kPollStep{50};

ServiceHandle openServiceManager(DWORD access)
{
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, access));
    if (!manager)
        throwLastError("Cannot connect to the Windows service control manager");
    return manager;
}

SERVICE_STATUS_PROCESS queryStatus(SC_HANDLE service)
{
    SERVICE_STATUS_PROCESS status{};
    DWORD size = 0;
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE *>(&status), sizeof status, &size))
        throwLastError("Cannot read the state of the tunnel service");
    return status;
}

// Polls until the service leaves `state` or the time is up; the last status.
SERVICE_STATUS_PROCESS waitWhile(SC_HANDLE service, DWORD state, std::chrono::milliseconds timeout)
{
    // The 64-bit tick count does not wrap the way GetTickCount's 32-bit value does. With a 60000
    // ms time-out taken at tick 1000, the loop stops querying at tick 61000 and returns the last
    // status seen, which may still be the pending state.
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(timeout.count());
    SERVICE_STATUS_PROCESS status = queryStatus(service);
    while (status.dwCurrentState == state && GetTickCount64() < deadline) {
        Sleep(DWORD(kPollStep.count()));
        status = queryStatus(service);
    }
    return status;
}

// Stops the service and waits until it has stopped; false when it is still
// running after the time-out.
bool stopAndWait(SC_HANDLE service, std::chrono::milliseconds timeout)
{
    SERVICE_STATUS status{};
    // A second stop sent to a service that is already stopping also fails with one of the two
    // accepted errors, so repeated calls of stopAndWait do not throw.
    if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) {
        const DWORD error = GetLastError();
        // Already stopped, or stopping or starting, where it takes no control.
        if (error != ERROR_SERVICE_NOT_ACTIVE && error != ERROR_SERVICE_CANNOT_ACCEPT_CTRL)
            throw WindowsError("Cannot stop the tunnel service", error);
    }
    // The deadline is tested only after a fresh query, so a service that stops right at the
    // time-out still returns true.
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(timeout.count());
    for (;;) {
        const DWORD state = queryStatus(service).dwCurrentState;
        if (state == SERVICE_STOPPED)
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        // A service still starting takes the stop control once it runs.
        if (state == SERVICE_RUNNING)
            ControlService(service, SERVICE_CONTROL_STOP, &status);
        Sleep(DWORD(kPollStep.count()));
    }
}

// A service already deleted through another handle reports ERROR_SERVICE_MARKED_FOR_DELETE; that
// counts as done.
void deleteService(SC_HANDLE service)
{
    if (!DeleteService(service) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE)
        throwLastError("Cannot remove the tunnel service");
}

// Failure is ignored: the file is also removed where it may never have been written, as when stop
// finds no service.
void removeFile(const std::wstring &path)
{
    DeleteFileW(path.c_str());
}

std::string exitText(const SERVICE_STATUS_PROCESS &status)
{
    // For example, dwWin32ExitCode ERROR_SERVICE_SPECIFIC_ERROR with dwServiceSpecificExitCode 5
    // gives "it stopped with the tunnel's error 5."; any other code is described as a Win32 error.
    if (status.dwWin32ExitCode == ERROR_SERVICE_SPECIFIC_ERROR)
        return "it stopped with the tunnel's error " + std::to_string(status.dwServiceSpecificExitCode) + ".";
    return "it stopped: " + describeWindowsError(status.dwWin32ExitCode);
}

// One write or read on an overlapped pipe, given up after `timeout`; the
// number of bytes moved, or none.
std::optional<DWORD> transfer(HANDLE pipe, HANDLE event, bool write, void *buffer, DWORD size,
                              std::chrono::milliseconds timeout)
{
    // The OVERLAPPED lives on this frame, so after a time-out the I/O is cancelled and
    // GetOverlappedResult waits (TRUE) for it to finish before the frame is gone.
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    // The one manual-reset event serves the write and every read, so it is cleared first; a signal
    // left from the previous operation would otherwise end the wait at once.
    ResetEvent(event);
    const BOOL done = write ? WriteFile(pipe, buffer, size, nullptr, &overlapped)
                            : ReadFile(pipe, buffer, size, nullptr, &overlapped);
    if (!done && GetLastError() != ERROR_IO_PENDING)
        return std::nullopt;
    DWORD moved = 0;
    // WAIT_TIMEOUT and WAIT_FAILED alike count as nothing moved.
    if (WaitForSingleObject(event, DWORD(timeout.count())) != WAIT_OBJECT_0) {
        CancelIo(pipe);
        GetOverlappedResult(pipe, &overlapped, &moved, TRUE);
        return std::nullopt;
    }
    if (!GetOverlappedResult(pipe, &overlapped, &moved, FALSE))
        return std::nullopt;
    return moved;
}

Handle openPipe(const std::wstring &name, std::chrono::milliseconds timeout)
{
    // Identification only: the tunnel may learn who asks, not act as us.
    const DWORD flags = FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
    // When every pipe instance is busy, WaitNamedPipeW waits up to `timeout` for one and the open
    // is tried once more; any other error, or a second ERROR_PIPE_BUSY, gives a null Handle.
    for (int attempt = 0; attempt < 2; ++attempt) {
        HANDLE pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags, nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            return Handle(pipe);
        if (GetLastError() != ERROR_PIPE_BUSY || !WaitNamedPipeW(name.c_str(), DWORD(timeout.count())))
            break;
    }
    return nullptr;
}

// The tunnel's state from the WireGuardNT driver through the wireguard.dll
// shipped beside the service executable; none when it is not there or has no
// adapter of that name.
std::optional<TunnelStatus> readDriverStatus(const std::wstring &libraryFolder, const std::wstring &adapterName)
{
    // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR needs a fully qualified path; it lets wireguard.dll's own
    // dependencies load from its folder, and System32, but not from the current directory or PATH.
    const HMODULE library = LoadLibraryExW((libraryFolder + L"\\wireguard.dll").c_str(), nullptr,
                                           LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library)
        return std::nullopt;
    using OpenAdapter = void *(WINAPI *)(const wchar_t *name);
    using CloseAdapter = void(WINAPI *)(void *adapter);
    using GetConfiguration = BOOL(WINAPI *)(void *adapter, void *configuration, DWORD *bytes);
    const auto open = reinterpret_cast<OpenAdapter>(reinterpret_cast<void *>(GetProcAddress(library, "WireGuardOpenAdapter")));
    const auto close = reinterpret_cast<CloseAdapter>(reinterpret_cast<void *>(GetProcAddress(library, "WireGuardCloseAdapter")));
    const auto get
        = reinterpret_cast<GetConfiguration>(reinterpret_cast<void *>(GetProcAddress(library, "WireGuardGetConfiguration")));
    std::optional<TunnelStatus> status;
    // A missing export leaves its pointer null, so no adapter is opened and the result is none.
    void *adapter = open && close && get ? open(adapterName.c_str()) : nullptr;
    if (adapter) {
        // On ERROR_MORE_DATA the call stores the size it needs in `size` and the buffer is grown
        // to it; a 4096-byte buffer answered with 6000 is retried with 6000.
        std::vector<std::byte> buffer(4096);
        // The peers may grow between the two calls; a few rounds settle it.
        for (int attempt = 0; attempt < 4; ++attempt) {
            DWORD size = DWORD(buffer.size());
            if (get(adapter, buffer.data(), &size)) {
                // Only the bytes reported as filled are parsed, capped at the buffer's length.
                status = parseDriverConfiguration(std::span(buffer).first(std::min<size_t>(size, buffer.size())));
                break;
            }
            if (GetLastError() != ERROR_MORE_DATA)
                break;
            buffer.resize(size);
        }
        // It held the private key.
        SecureZeroMemory(buffer.data(), buffer.size());
        close(adapter);
    }
    // The library is freed only after close, whose code lives in it.
    FreeLibrary(library);
    return status;
}

} // namespace

TunnelService::TunnelService(TunnelServiceOptions options)
    : m_options(std::move(options))
{
    // Names are checked before they become part of the service name, the file path and the pipe
    // name.
    if (!isValidTunnelName(m_options.interfaceName))
        throw std::invalid_argument("Invalid interface name: " + narrow(m_options.interfaceName));
    m_serviceName = tunnelServiceName(m_options.interfaceName);
    m_configPath = tunnelConfigPath(m_options.configFolder, m_options.interfaceName);
}

void TunnelService::start(std::string_view config)
{
    const std::string name = narrow(m_serviceName);
    // SC_MANAGER_CREATE_SERVICE is needed for CreateServiceW below; the same handle also opens a
    // leftover service.
    const ServiceHandle manager = openServiceManager(SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE);

    // A service of this name left by an earlier run would keep its old
    // command line; it is replaced.
    if (ServiceHandle stale{OpenServiceW(manager.get(), m_serviceName.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE)}) {
        // A leftover that does not stop ends start before the configuration is written, so the
        // running tunnel's file is left untouched.
        if (!stopAndWait(stale.get(), m_options.stopTimeout))
            throw std::runtime_error("The tunnel service " + name + " left by an earlier run does not stop.");
        deleteService(stale.get());
    }

    // The folder is made private before the file is created so that the file takes the restricted
    // access list from the moment it exists.
    ensurePrivateFolder(m_options.configFolder);
    writePrivateFile(m_configPath, config);

    const std::wstring commandLine = serviceCommandLine(m_options.serviceExecutable, m_configPath);
    const DWORD access = SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS | SERVICE_CHANGE_CONFIG | DELETE;
    ServiceHandle service;
    // A deleted service lingers until its last handle is closed elsewhere.
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(m_options.stopTimeout.count());
    for (;;) {
        // The dependency list is double-null-terminated (the literal adds the final null), so the
        // service manager starts those two services first; SERVICE_DEMAND_START means the service
        // runs only through StartServiceW.
        service.reset(CreateServiceW(manager.get(), m_serviceName.c_str(), m_options.displayName.c_str(), access,
                                     SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                     commandLine.c_str(), nullptr, nullptr, L"Nsi\0TcpIp\0", nullptr, nullptr));
        if (service || GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE || GetTickCount64() >= deadline)
            break;
        Sleep(DWORD(kPollStep.count()));
    }
    if (!service) {
        // The error is saved before removeFile, whose DeleteFileW would overwrite it.
        const DWORD error = GetLastError();
        removeFile(m_configPath);
        throw WindowsError("Cannot create the tunnel service " + name, error);
    }

    // A failed start leaves nothing behind; the first failure is the one told.
    auto undo = [&] {
        // DeleteService only marks the service; it disappears once `service` is closed when start
        // returns or throws.
        DeleteService(service.get());
        removeFile(m_configPath);
    };
    // The tunnel library needs a service SID for its firewall rules. A service
    // manager that does not know the setting at all (Wine's) is let through;
    // every real refusal is a failure.
    SERVICE_SID_INFO sidInfo{SERVICE_SID_TYPE_UNRESTRICTED};
    if (!ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_SERVICE_SID_INFO, &sidInfo)
        && GetLastError() != ERROR_INVALID_LEVEL) {
        const DWORD error = GetLastError();
        undo();
        throw WindowsError("Cannot configure the tunnel service " + name, error);
    }
    if (!StartServiceW(service.get(), 0, nullptr)) {
        const DWORD error = GetLastError();
        undo();
        throw WindowsError("Failed to start the service " + name, error);
    }
    // Only a service that ends up stopped is a failure; one still start-pending after startTimeout
    // makes start return without error.
    const SERVICE_STATUS_PROCESS status = waitWhile(service.get(), SERVICE_START_PENDING, m_options.startTimeout);
    if (status.dwCurrentState == SERVICE_STOPPED) {
        undo();
        throw std::runtime_error("Failed to start the service " + name + ": " + exitText(status));
    }
}

void TunnelService::stop()
{
    const ServiceHandle manager = openServiceManager(SC_MANAGER_CONNECT);
    const ServiceHandle service(
        OpenServiceW(manager.get(), m_serviceName.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    // With no service installed, a configuration file left behind is still removed.
    if (!service) {
        if (GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST)
            throwLastError("Cannot open the tunnel service " + narrow(m_serviceName));
        removeFile(m_configPath);
        return;
    }
    // On time-out, the service and its file stay in place.
    if (!stopAndWait(service.get(), m_options.stopTimeout))
        throw std::runtime_error("The tunnel service " + narrow(m_serviceName) + " did not stop in time.");
    deleteService(service.get());
    removeFile(m_configPath);
}

ServiceState TunnelService::state() const
{
    const ServiceHandle manager = openServiceManager(SC_MANAGER_CONNECT);
    const ServiceHandle service(OpenServiceW(manager.get(), m_serviceName.c_str(), SERVICE_QUERY_STATUS));
    if (!service) {
        if (GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST)
            return ServiceState::notInstalled;
        throwLastError("Cannot open the tunnel service " + narrow(m_serviceName));
    }
    // A status query that fails after the open throws instead of returning a state.
    return ServiceState(queryStatus(service.get()).dwCurrentState);
}

std::optional<TunnelStatus> TunnelService::status() const
{
    // Tunnel libraries built on wireguard-go answer on the control pipe;
    // current ones run the WireGuardNT driver, which is asked directly.
    const Handle pipe = openPipe(tunnelControlPipe(m_options.interfaceName), m_options.pipeTimeout);
    if (!pipe) {
        const std::wstring &executable = m_options.serviceExecutable;
        // The folder is the executable path up to its last backslash, "C:\App\svc.exe" giving
        // "C:\App"; without a backslash, find_last_of gives npos and the whole string is kept.
        return readDriverStatus(executable.substr(0, executable.find_last_of(L'\\')), m_options.interfaceName);
    }
    const Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return std::nullopt;
    // Copied because transfer takes a mutable buffer for both directions.
    std::string request(kUapiGetRequest);
    const auto written = transfer(pipe.get(), event.get(), true, request.data(), DWORD(request.size()), m_options.pipeTimeout);
    // A failed write (nullopt) and a partial one both compare unequal to the request's size.
    if (written != DWORD(request.size()))
        return std::nullopt;

    // A reply lists every peer with its allowed addresses; far below this.
    constexpr size_t kReplyLimit = 1 << 20;
    std::string reply;
    char buffer[4096];
    // Each read is at most 4096 bytes and the limit is only tested before a read, so the reply can
    // end up to 4095 bytes past it.
    while (!isCompleteUapiReply(reply) && reply.size() < kReplyLimit) {
        const auto read = transfer(pipe.get(), event.get(), false, buffer, sizeof buffer, m_options.pipeTimeout);
        // A failed or empty read ends the loop; the parser then finds the reply incomplete and the
        // result is none.
        if (!read || *read == 0)
            break;
        reply.append(buffer, *read);
    }
    UapiReply parsed = parseUapiGetReply(reply);
    SecureZeroMemory(reply.data(), reply.size());
    // The problem text is dropped; callers only see that there is no status.
    return parsed.status;
}

void ensurePrivateFolder(const std::wstring &folder)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(std::wstring(kConfigFolderSecurity).c_str(),
                                                              SDDL_REVISION_1, &descriptor, nullptr))
        throwLastError("Cannot build the security descriptor of the tunnel folder");
    const std::unique_ptr<void, LocalFreer> owned(descriptor);

    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // A newly created folder has the private descriptor from its creation.
    if (CreateDirectoryW(folder.c_str(), &attributes))
        return;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        throwLastError("Cannot create the tunnel folder " + narrow(folder));

    const DWORD kind = GetFileAttributesW(folder.c_str());
    // A file, or a link or junction (a reparse point), in the folder's place is refused before any
    // security is changed.
    if (kind == INVALID_FILE_ATTRIBUTES || !(kind & FILE_ATTRIBUTE_DIRECTORY) || (kind & FILE_ATTRIBUTE_REPARSE_POINT))
        throw std::runtime_error("The tunnel folder " + narrow(folder) + " is not a plain folder.");
    PSID owner = nullptr;
    PACL acl = nullptr;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    // Owner and access list come from the same parsed descriptor, so an existing folder ends up
    // like a new one; PROTECTED_DACL_SECURITY_INFORMATION cuts inheritance from the parent, as "P"
    // does in the string.
    GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted);
    const DWORD result = SetNamedSecurityInfoW(
        const_cast<wchar_t *>(folder.c_str()), SE_FILE_OBJECT,
        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, owner, nullptr,
        acl, nullptr);
    if (result != ERROR_SUCCESS)
        throw WindowsError("Cannot make the tunnel folder " + narrow(folder) + " private", result);
}

void writePrivateFile(const std::wstring &path, std::string_view bytes)
{
    // The temporary file sits beside the target, so MoveFileExW replaces the target within one
    // folder.
    const std::wstring temporary = path + L".new";
    // A temporary file left by an earlier failed write is removed first, since CREATE_NEW refuses
    // an existing file.
    DeleteFileW(temporary.c_str());
    const HANDLE created
        = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE)
        throwLastError("Cannot write the tunnel configuration");
    DWORD error = ERROR_SUCCESS;
    {
        const Handle file(created);
        DWORD written = 0;
        // FlushFileBuffers makes the data reach the disk before the rename makes it the
        // configuration.
        if (!WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) || written != bytes.size()
            || !FlushFileBuffers(file.get()))
            error = GetLastError();
    }
    if (error != ERROR_SUCCESS) {
        DeleteFileW(temporary.c_str());
        throw WindowsError("Cannot write the tunnel configuration", error);
    }
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move itself is flushed.
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
        DeleteFileW(temporary.c_str());
        throw WindowsError("Cannot write the tunnel configuration", error);
    }
}

std::wstring programFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            throwLastError("Cannot find the program's folder");
        // A length equal to the buffer's size means the path was cut, so the buffer doubles, 260
        // to 520 to 1040, until it fits.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L'\\'));
}

} // namespace korvi::win
