#pragma once

#include "message_exception.h"

// A failure of the preferences store or of the token sealing behind it: the
// file cannot be read or written, or no sealing key can be had.
class StorageException : public MessageException
{
public:
    using MessageException::MessageException;
};
