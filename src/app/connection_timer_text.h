#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <chrono>

// The text of the connection timer: hours (not wrapped at a day), minutes and
// seconds, each at least two digits.
class ConnectionTimerText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static QString format(std::chrono::microseconds elapsed);

    Q_INVOKABLE QString text(double seconds) const;

private:
    // At least two decimal digits: 7 gives 07, 123 stays 123.
    static QString _two(qint64 number);
};
