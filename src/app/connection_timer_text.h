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

    static QString _two(qint64 number);
    static QString format(std::chrono::microseconds elapsed);

    Q_INVOKABLE QString text(double seconds) const;
};
