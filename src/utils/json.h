#pragma once

#include <nlohmann/json.hpp>

// Replies are read with their members in document order and with integers told
// apart from reals; both matter to the lenient readers.
using Json = nlohmann::ordered_json;
