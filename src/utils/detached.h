#pragma once

#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

// Work that is started and not waited for: a failure has nobody to go to, so
// it is logged as a warning of the given area instead of being lost.
void startDetached(QCoro::Task<> task, const QLoggingCategory &category, QString what);
