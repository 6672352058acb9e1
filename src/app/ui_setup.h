#pragma once

#include "utils/detached.h"

class QQmlEngine;

// Fonts, the flag image provider and the QML style: everything an engine
// needs before it loads the first view.
void prepareQmlEngine(QQmlEngine &engine);
