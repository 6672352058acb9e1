#pragma once

#include <QCoroTask>
#include <QObject>

// Holds requests back while closed. Open from the start unless held: the
// window holds its first requests until it has shown its first frame, and the
// TLS backend they need is loaded off the UI thread in the meantime.
class RequestGate : public QObject
{
    Q_OBJECT

public:
    bool isOpen() const { return m_open; }
    void hold() { m_open = false; }
    // Loads the TLS backend on a worker, then opens on this object's thread.
    void openWhenTlsReady();
    // Returns once the gate is open; at once when it already is.
    QCoro::Task<> passage();

Q_SIGNALS:
    void opened();

private:
    void open();

    bool m_open = true;
    bool m_opening = false;
};
