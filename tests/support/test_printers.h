#pragma once

// Readable QCOMPARE failures for the project's own value kinds. QTest finds
// these by argument-dependent lookup, so they live in the global namespace.

#include "api_exception.h"

#include <QString>
#include <QTest>

#include <optional>

inline char *toString(const std::optional<QString> &value)
{
    return value ? QTest::toString(u'"' + *value + u'"') : qstrdup("none");
}

inline char *toString(ApiExceptionType type)
{
    return QTest::toString(textForm(type));
}

// std::optional<qint64> has no namespace of ours for the lookup to find.
inline QString describe(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("none");
}
