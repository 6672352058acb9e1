#pragma once

#include <QCoroTask>
#include <QString>

// Work that is started and not waited for: a failure has nobody to go to, so
// it is written to the console instead of being lost.
void startDetached(QCoro::Task<> task, QString what);
