#pragma once

#include "token_sealer.h"

#include <memory>

// The token sealer of the platform the program was built for.
std::unique_ptr<TokenSealer> makeTokenSealer();
