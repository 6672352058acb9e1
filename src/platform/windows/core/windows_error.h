#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace korvi::win {

// A failed Windows call. The text names what failed and the system's reason
// in English, whatever the user's language: the upper layer reads it (an
// "Access is denied" failure asks for administrator rights).
class WindowsError : public std::runtime_error
{
public:
    WindowsError(std::string_view what, unsigned long code);

    unsigned long code() const { return m_code; }

private:
    unsigned long m_code;
};

// The system's English text for an error code, with the code.
std::string describeWindowsError(unsigned long code);

// Throws a WindowsError for GetLastError().
[[noreturn]] void throwLastError(std::string_view what);

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

} // namespace korvi::win
