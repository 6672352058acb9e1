#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A private home for one test process: XDG_CONFIG_HOME and XDG_DATA_HOME
// point into a temporary folder, so preferences and the token key are real
// files that vanish with the test. Create it before the first QSettings use:
// QSettings reads the folders once per process.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString path() const { return m_folder.path(); }
    QString configHome() const { return m_folder.path() + QStringLiteral("/config"); }
    QString dataHome() const { return m_folder.path() + QStringLiteral("/data"); }

private:
    QTemporaryDir m_folder;
    QByteArray m_previousConfig;
    QByteArray m_previousData;
};
