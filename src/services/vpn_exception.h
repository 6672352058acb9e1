#pragma once

#include "message_exception.h"

// The one failure the tunnel service reports. Its text form is its message,
// which is meant for the user; its kind tells the screens how to answer it.
class VpnException : public MessageException
{
public:
    enum class Kind {
        adminRequired, // the tunnel needs rights the program does not have
        network,       // the connection could not be started
        noConfig,      // the server yields no configuration
        demoServer,    // a demonstration record, never connected
        other,
    };

    VpnException(Kind kind, QString message);

    Kind kind() const { return m_kind; }

    // "Real config not found from server."
    static VpnException noConfig();
    static VpnException demoServer();
    // The message of a start refused for lack of rights, for this platform.
    static QString adminRequiredText();
    // A failed start, classified by the cause's text: the tunnel component's
    // failures carry no type of their own.
    static VpnException fromStartFailure(const QString &cause);

private:
    Kind m_kind;
};
