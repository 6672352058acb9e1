#pragma once

#include <QString>

// Free country or location text to a two-letter flag code; never empty.
QString getCountryCode(const QString &text);
