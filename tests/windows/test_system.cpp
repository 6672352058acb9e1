// The Windows layer's system calls, run under Wine in the cross build.

#include "test_harness.h"

#include "dpapi_seal.h"
#include "privilege.h"
#include "tunnel_names.h"
#include "tunnel_service.h"
#include "windows_error.h"

#include <windows.h>
#include <dpapi.h>
#include <sddl.h>
#include <shellapi.h>

#include <vector>

using namespace korvi::win;
using korvi::test::describe;

// Each row is sealed and then unsealed. The sealed form must not contain the opening of the third
// row in clear, and unsealing must give back exactly the same bytes as an engaged optional. The
// rows cover the empty string, one byte, embedded NUL and 0xff bytes, and a 10000-byte input.
TEST_CASE(dpapiSealsAndUnsealsForThisUser)
{
    // The explicit length keeps the leading NUL, where a C-string constructor would stop. Taking
    // 10 bytes runs from that NUL through the space after "token", so the trailing \0 is left out.
    const std::string binary("\0\x01\xff token \0", 10);
    const std::string table[] = {"", "t", "eyJhbGciOiJIUzI1NiJ9.payload.signature", binary, std::string(10000, 'x')};
    for (const std::string &plain : table) {
        ROW(std::to_string(plain.size()) + " bytes");
        const std::string sealed = dpapiSeal(plain);
        // The searched fragment occurs only in the third row, so for the other rows this check
        // holds trivially.
        CHECK(sealed.find("eyJhbGci") == std::string::npos);
        CHECK_EQ(dpapiUnseal(sealed), std::optional<std::string>(plain));
    }
}

// Every row must unseal to an empty optional rather than to some text. The rows are clear tokens,
// the empty string, sealed blobs that were damaged or cut short, and a genuine DPAPI blob made
// with different entropy.
TEST_CASE(dataThatIsNotOurBlobUnsealsAsNone)
{
    const std::string sealed = dpapiSeal("session-token");
    std::string flipped = sealed;
    // XOR with the nonzero mask 0x5a always changes the middle byte, whatever value it held.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x5a);
    std::string lastByte = sealed;
    // XOR with 1 flips only the lowest bit of the final byte, the smallest possible change to the
    // end of the blob.
    lastByte.back() = char(lastByte.back() ^ 1);

    // A blob of the same user under another program's entropy.
    const std::string plain = "session-token";
    // CryptProtectData takes a non-const BYTE pointer, so const is cast away; the input is only
    // read.
    DATA_BLOB input{DWORD(plain.size()), reinterpret_cast<BYTE *>(const_cast<char *>(plain.data()))};
    char otherEntropy[] = "another program";
    // sizeof includes the terminating NUL, so subtracting 1 makes the entropy exactly the 15
    // visible characters.
    DATA_BLOB entropy{DWORD(sizeof otherEntropy - 1), reinterpret_cast<BYTE *>(otherEntropy)};
    DATA_BLOB output{};
    // CRYPTPROTECT_UI_FORBIDDEN makes the call fail instead of prompting, and REQUIRE ends the
    // test if no blob could be made.
    REQUIRE(CryptProtectData(&input, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output));
    // The blob is copied into a std::string before LocalFree releases the buffer that
    // CryptProtectData allocated.
    const std::string foreign(reinterpret_cast<const char *>(output.pbData), output.cbData);
    LocalFree(output.pbData);

    struct {
        const char *label;
        std::string data;
    } const table[] = {
        {"legacy clear token", "eyJhbGciOiJIUzI1NiJ9.payload.signature"},
        {"legacy bearer token", "Bearer 0123456789abcdef"},
        {"empty", ""},
        {"byte flipped in the middle", flipped},
        {"last byte flipped", lastByte},
        {"cut short", sealed.substr(0, sealed.size() - 1)},
        {"only the header", sealed.substr(0, 20)},
        {"other entropy", foreign},
    };
    for (const auto &row : table) {
        ROW(row.label);
        CHECK_EQ(dpapiUnseal(row.data), std::optional<std::string>());
    }
}

// Checks that isElevated() agrees with whether the current token holds Administrators as an
// enabled group. It also checks the wording of the access-denied messages.
TEST_CASE(elevationAgreesWithAdministratorsMembership)
{
    // An elevated token holds Administrators as an enabled group; a filtered
    // (UAC) or ordinary token does not. Wine runs programs as administrator.
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    // size goes in as the buffer capacity and comes back as the bytes the SID actually uses.
    REQUIRE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size));
    BOOL member = FALSE;
    // A null token handle makes CheckTokenMembership use the calling thread's token, and member is
    // set only when the group is enabled there.
    REQUIRE(CheckTokenMembership(nullptr, sid, &member));
    // The check holds however Wine is run, as long as both answers agree.
    CHECK_EQ(isElevated(), member != FALSE);

    const std::string text = administratorRightsNeeded("creating the tunnel service");
    CHECK_EQ(text, std::string("Access is denied: creating the tunnel service needs administrator rights."));
    // WindowsError's text must include the system message for ERROR_ACCESS_DENIED.
    CHECK(std::string(WindowsError("Cannot create the tunnel service", ERROR_ACCESS_DENIED).what()).find("Access is denied")
          != std::string::npos);
}

// Parses kConfigFolderSecurity as SDDL and inspects the result. The owner must be Administrators
// and the DACL must be protected. There must be exactly two allow entries with full file access,
// SYSTEM first and then Administrators, each inherited by files and subfolders.
TEST_CASE(configFolderIsOnlyForSystemAndAdministrators)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    REQUIRE(ConvertStringSecurityDescriptorToSecurityDescriptorW(std::wstring(kConfigFolderSecurity).c_str(),
                                                                 SDDL_REVISION_1, &descriptor, nullptr));
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    REQUIRE(GetSecurityDescriptorOwner(descriptor, &owner, &defaulted));
    CHECK(IsWellKnownSid(owner, WinBuiltinAdministratorsSid));

    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    REQUIRE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    // SE_DACL_PROTECTED stops entries from parent folders being inherited, so the two entries
    // checked below are the whole list.
    CHECK((control & SE_DACL_PROTECTED) != 0);

    BOOL present = FALSE;
    PACL acl = nullptr;
    REQUIRE(GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
    REQUIRE(present && acl);
    // REQUIRE rather than CHECK ends the test before the loop could index past the two entries of
    // expected[].
    REQUIRE_EQ(int(acl->AceCount), 2);
    const WELL_KNOWN_SID_TYPE expected[] = {WinLocalSystemSid, WinBuiltinAdministratorsSid};
    for (DWORD index = 0; index < acl->AceCount; ++index) {
        ROW("entry " + std::to_string(index));
        void *entry = nullptr;
        REQUIRE(GetAce(acl, index, &entry));
        const auto *allowed = static_cast<const ACCESS_ALLOWED_ACE *>(entry);
        CHECK_EQ(int(allowed->Header.AceType), int(ACCESS_ALLOWED_ACE_TYPE));
        CHECK_EQ(int(allowed->Header.AceFlags), int(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE));
        CHECK_EQ(allowed->Mask, DWORD(FILE_ALL_ACCESS));
        // SidStart is the first DWORD of the SID stored inline in the entry, so its address is the
        // SID itself; IsWellKnownSid takes a non-const PSID.
        CHECK(IsWellKnownSid(const_cast<DWORD *>(&allowed->SidStart), expected[index]));
    }
    LocalFree(descriptor);
}

TEST_CASE(serviceCommandLineReadsBackArgumentForArgument)
{
    const std::wstring executable = L"C:\\Program Files\\PELM Ruzuvodoz VPN\\korvi-tunnel-service.exe";
    const wchar_t *table[] = {
        L"C:\\ProgramData\\korvi\\rozizar.conf",
        L"C:\\Program Files\\PELM Ruzuvodoz VPN\\Data\\rozizar.conf",
        L"C:\\odd \"quoted\" folder\\x.conf",
        L"C:\\trailing\\",
        L"C:\\two\\\\back\\\\\"slashes\\",
        L"\\\\?\\C:\\long\\path.conf",
        L"",
    };
    for (const wchar_t *argument : table) {
        ROW(describe(argument));
        int count = 0;
        // CommandLineToArgvW returns one block holding the array and its strings, so the single
        // LocalFree below releases all of it.
        wchar_t **arguments = CommandLineToArgvW(serviceCommandLine(executable, argument).c_str(), &count);
        REQUIRE(arguments != nullptr);
        // The empty row must still count as a third argument, so it has to survive the split as an
        // empty string.
        REQUIRE_EQ(count, 3);
        CHECK_EQ(std::wstring(arguments[0]), executable);
        CHECK_EQ(std::wstring(arguments[1]), std::wstring(L"/service"));
        CHECK_EQ(std::wstring(arguments[2]), std::wstring(argument));
        LocalFree(arguments);
    }
}

namespace {

// Appends the process id so that concurrent runs do not share a folder. For example, with id 1234
// the result is the temp path followed by "korvi-private-1234".
std::wstring temporaryFolder(const wchar_t *name)
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    return std::wstring(base) + name + std::to_wstring(GetCurrentProcessId());
}

// Reads at most 4096 bytes and trims the string to the count actually read. It returns "<missing>"
// when the file cannot be opened, a value that never equals the expected contents.
std::string readFile(const std::wstring &path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string text(4096, '\0');
    DWORD read = 0;
    ReadFile(file, text.data(), DWORD(text.size()), &read, nullptr);
    CloseHandle(file);
    text.resize(read);
    return text;
}

} // namespace

// Checks that ensurePrivateFolder creates the folder and accepts it a second time. It checks that
// writePrivateFile replaces earlier content and leaves no ".new" sibling, and that a plain file
// where a folder is expected is refused.
TEST_CASE(privateFolderIsCreatedReusedAndNeverALink)
{
    const std::wstring folder = temporaryFolder(L"korvi-private-");
    ensurePrivateFolder(folder);
    CHECK((GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0);
    ensurePrivateFolder(folder);

    const std::wstring file = folder + L"\\rozizar.conf";
    writePrivateFile(file, "[Interface]\nPrivateKey = first\n");
    writePrivateFile(file, "[Interface]\nPrivateKey = second\n");
    CHECK_EQ(readFile(file), std::string("[Interface]\nPrivateKey = second\n"));
    // INVALID_FILE_ATTRIBUTES here means no file with the ".new" suffix is left beside the target.
    CHECK_EQ(GetFileAttributesW((file + L".new").c_str()), INVALID_FILE_ATTRIBUTES);

    // A file where the folder should be is refused.
    const std::wstring notAFolder = folder + L"\\not-a-folder";
    writePrivateFile(notAFolder, "x");
    bool refused = false;
    try {
        // Only a std::runtime_error carrying that text counts as refused; other exception types
        // are not caught here.
        ensurePrivateFolder(notAFolder);
    } catch (const std::runtime_error &error) {
        refused = std::string(error.what()).find("is not a plain folder") != std::string::npos;
    }
    CHECK(refused);

    // Files are deleted first because RemoveDirectoryW fails on a non-empty folder, so the CHECK
    // also confirms nothing else was left inside.
    DeleteFileW(notAFolder.c_str());
    DeleteFileW(file.c_str());
    CHECK(RemoveDirectoryW(folder.c_str()));
}

namespace {

// Runs a command line and waits with no time limit. It returns the exit code, or DWORD(-1) when
// the process cannot be created. The string is taken by value because CreateProcessW may write
// into its command-line buffer.
DWORD runAndWait(std::wstring commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return DWORD(-1);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = DWORD(-1);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

} // namespace

// Runs the built executable from a folder without tunnel.dll, while the current directory is the
// installed folder, which has one. Exit code 2 is expected for every malformed command line. Exit
// code 4 is expected for a valid /service call, whose library must come from beside the executable
// and not from the current directory.
TEST_CASE(serviceExecutableTakesOnlyTheServiceSwitchAndItsOwnTunnelLibrary)
{
    // The executable as built, without tunnel.dll beside it: a tunnel.dll on
    // the search path (the current folder here) must not be taken instead.
    const std::wstring bare = programFolder() + L"\\korvi-tunnel-service.exe";
    const std::wstring installed = programFolder() + L"\\installed";
    std::wstring previous(MAX_PATH, L'\0');
    // GetCurrentDirectoryW returns the length without the terminator, so the resize trims the
    // buffer to the path.
    previous.resize(GetCurrentDirectoryW(MAX_PATH, previous.data()));
    REQUIRE(SetCurrentDirectoryW(installed.c_str()));
    // Confirms the premise: without a tunnel.dll in the current directory, exit code 4 would prove
    // nothing.
    REQUIRE(GetFileAttributesW((installed + L"\\tunnel.dll").c_str()) != INVALID_FILE_ATTRIBUTES);
    struct {
        const char *label;
        std::wstring commandLine;
        DWORD exitCode;
    } const table[] = {
        {"no arguments", quoteArgument(bare), 2},
        {"unknown switch", quoteArgument(bare) + L" /install x.conf", 2},
        {"extra argument", quoteArgument(bare) + L" /service x.conf more", 2},
        {"no tunnel.dll beside it", quoteArgument(bare) + L" /service x.conf", 4},
    };
    for (const auto &row : table) {
        ROW(row.label);
        CHECK_EQ(runAndWait(row.commandLine), row.exitCode);
    }
    SetCurrentDirectoryW(previous.c_str());
}
