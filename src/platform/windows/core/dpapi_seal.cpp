/*
 * Wraps DPAPI's user-scoped protect and unprotect calls with a fixed entropy, so a blob opens only
 * with that same entropy. Sealing throws when DPAPI refuses, while unsealing turns every failure
 * into none.
 */
#include "dpapi_seal.h"

#include "windows_error.h"

#include <windows.h>
#include <dpapi.h>

namespace korvi::win {

namespace {

// Same purpose string as the Linux sealer's associated data.
constexpr char kEntropy[] = "korvi auth_token";

DATA_BLOB blobOf(std::string_view bytes)
{
    // DATA_BLOB takes a non-const pointer, so the view's constness is cast away.
    return DATA_BLOB{DWORD(bytes.size()), reinterpret_cast<BYTE *>(const_cast<char *>(bytes.data()))};
}

} // namespace

std::string dpapiSeal(std::string_view plain)
{
    DATA_BLOB input = blobOf(plain);
    // sizeof counts the terminating null, which is left out of the entropy bytes.
    DATA_BLOB entropy = blobOf(std::string_view(kEntropy, sizeof kEntropy - 1));
    DATA_BLOB output{};
    if (!CryptProtectData(&input, L"korvi auth_token", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output))
        throwLastError("Cannot seal the session token");
    std::string sealed(reinterpret_cast<const char *>(output.pbData), output.cbData);
    // DPAPI allocates the output buffer itself with LocalAlloc, so LocalFree releases it.
    LocalFree(output.pbData);
    return sealed;
}

std::optional<std::string> dpapiUnseal(std::string_view sealed) noexcept
{
    DATA_BLOB input = blobOf(sealed);
    DATA_BLOB entropy = blobOf(std::string_view(kEntropy, sizeof kEntropy - 1));
    DATA_BLOB output{};
    if (!CryptUnprotectData(&input, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output))
        return std::nullopt;
    std::optional<std::string> plain;
    // A failing allocation is caught so the function keeps its noexcept promise and still frees
    // the buffer below.
    try {
        plain.emplace(reinterpret_cast<const char *>(output.pbData), output.cbData);
    } catch (...) {
        plain.reset();
    }
    // The plaintext DPAPI returned is wiped before its memory is handed back.
    SecureZeroMemory(output.pbData, output.cbData);
    LocalFree(output.pbData);
    return plain;
}

} // namespace korvi::win
