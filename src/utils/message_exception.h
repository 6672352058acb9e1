#pragma once

#include <QString>

#include <exception>
#include <string>

// A failure whose text form is a message meant for people; the failure values
// of the services derive from it.
class MessageException : public std::exception
{
public:
    explicit MessageException(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toStdString())
    { }

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};
