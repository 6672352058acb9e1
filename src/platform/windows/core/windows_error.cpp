/*
 * Builds the text of exceptions for failed Windows calls, and converts between UTF-8 and UTF-16.
 * describeWindowsError first asks the system for US English text, then for text in any language.
 * It trims the trailing line break and appends the numeric code. WindowsError's constructor puts
 * what failed in front of that text, and throwLastError passes it GetLastError().
 */
#include "windows_error.h"

#include <windows.h>

namespace korvi::win {

WindowsError::WindowsError(std::string_view what, unsigned long code)
    : std::runtime_error(std::string(what) + ": " + describeWindowsError(code))
    , m_code(code)
{
}

std::string describeWindowsError(unsigned long code)
{
    std::string text;
    // Fixed, because the upper layer looks for these words in any language.
    if (code == ERROR_ACCESS_DENIED) {
        text = "Access is denied.";
    } else {
        wchar_t *buffer = nullptr;
        const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
        // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address
        // in `buffer`, which is why the pointer-to-pointer cast is needed; LocalFree below
        // releases it.
        DWORD length = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                      reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
        // When no English text exists for the code, language 0 lets the system choose from its own
        // languages.
        if (length == 0)
            length = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
        if (length != 0) {
            std::wstring message(buffer, length);
            // Trailing line breaks and spaces are removed so the text joins the code cleanly
            // below.
            while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
                message.pop_back();
            text = narrow(message);
        }
        LocalFree(buffer);
        // When both lookups fail, or the text is empty after trimming, the code still gets a
        // readable label.
        if (text.empty())
            text = "Unknown error.";
    }
    // Example: ERROR_ACCESS_DENIED (5) gives "Access is denied. (5)".
    return text + " (" + std::to_string(code) + ")";
}

void throwLastError(std::string_view what)
{
    throw WindowsError(what, GetLastError());
}

std::wstring widen(std::string_view utf8)
{
    // Empty input returns before either conversion call.
    if (utf8.empty())
        return {};
    // The first call passes no buffer and returns the count of UTF-16 units needed; the second
    // call fills a string of exactly that size.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring result(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), result.data(), size);
    return result;
}

std::string narrow(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    // The same two-pass sizing as widen: the first call counts UTF-8 bytes and the second writes
    // them.
    const int size = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), result.data(), size, nullptr, nullptr);
    return result;
}

} // namespace korvi::win
