/*
 * Points XDG_CONFIG_HOME and XDG_DATA_HOME at freshly made folders inside a temporary directory,
 * and puts the earlier values back on destruction.
 */
#include "temp_home.h"

#include <QDir>

TempHome::TempHome()
    : m_previousConfig(qgetenv("XDG_CONFIG_HOME"))
    , m_previousData(qgetenv("XDG_DATA_HOME"))
{
    QDir().mkpath(configHome());
    QDir().mkpath(dataHome());
    qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());
}

TempHome::~TempHome()
{
    qputenv("XDG_CONFIG_HOME", m_previousConfig);
    qputenv("XDG_DATA_HOME", m_previousData);
}
