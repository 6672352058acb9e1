#pragma once

#include <QCoroTask>
#include <QString>

class QQmlEngine;

// Work a view starts and does not wait for: a failure has nobody to go to,
// so it is written to the console instead of being lost.
void startDetached(QCoro::Task<> task, QString what);

// Fonts, the flag image provider and the QML style: everything an engine
// needs before it loads the first view.
void prepareQmlEngine(QQmlEngine &engine);
