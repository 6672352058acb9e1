#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvi::win {

// Seals bytes with DPAPI in the user's scope, bound to this application by a
// fixed entropy: only the same user on the same machine, asking through this
// program, can read them back. Throws WindowsError when DPAPI refuses.
std::string dpapiSeal(std::string_view plain);

// None for anything that is not a blob sealed by dpapiSeal for this user:
// a token stored in the clear by an earlier version, damaged data, another
// user's or another program's blob. Never throws.
std::optional<std::string> dpapiUnseal(std::string_view sealed) noexcept;

} // namespace korvi::win
