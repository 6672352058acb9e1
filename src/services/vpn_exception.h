#pragma once

#include "message_exception.h"

// The one failure the tunnel service reports. Its text form is its message,
// which is meant for the user.
class VpnException : public MessageException
{
public:
    using MessageException::MessageException;
};
