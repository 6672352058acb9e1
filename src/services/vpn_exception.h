#pragma once

#include <QString>

#include <exception>
#include <string>

// The one failure the tunnel service reports. Its text form is its message,
// which is meant for the user.
class VpnException : public std::exception
{
public:
    explicit VpnException(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toStdString())
    {
    }

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};
