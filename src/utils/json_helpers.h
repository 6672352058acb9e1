#pragma once

#include "json.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <string_view>

using JsonKeys = std::initializer_list<std::string_view>;

// First-key-wins readers: the first listed key whose value qualifies gives the
// result; missing keys, nulls and values of other kinds are passed over.
// None of them fails, whatever `json` holds.
std::optional<QString> pickString(const Json &json, JsonKeys keys);
std::optional<qint64> pickInt(const Json &json, JsonKeys keys);
// The object itself, not a copy; nullptr when no key holds an object.
const Json *pickMap(const Json &json, JsonKeys keys);

// The session token of a sign-in reply: top level first, then one nested object.
std::optional<QString> extractAuthToken(const Json &decoded);

// What pickInt accepts of one value: an integer, a real rounded half away
// from zero, or a text holding a decimal or 0x-hexadecimal whole number.
std::optional<qint64> wholeNumber(const Json &value);

// Unicode-aware helpers shared by the readers.
QString jsonText(const Json &stringValue);
std::optional<qint64> parseWholeNumber(const QString &text);
