/*
 * Finds a two-letter flag code in free text by lowercasing it and trying each group's keys in
 * table order as plain substrings; the first group with a match wins, and the result is "us" when
 * none matches. A two-letter key counts only at a position not wholly inside one of the listed
 * names that hide codes. For example "Helsinki" contains "in" inside "helsinki", so the "in" group
 * is passed over and the "fi" group matches through "helsinki".
 */
#include "country_utils.h"

#include <QList>

#include <array>
#include <utility>

namespace {

struct Group {
    const char16_t *code;
    std::initializer_list<const char16_t *> keys;
};

// Order decides ties: a text naming places of two groups gets the earlier group's code.
const std::array<Group, 17> kGroups{{
    {u"us", {u"united states", u"us", u"buffalo", u"detroit", u"chicago", u"new york", u"los angeles", u"miami"}},
    {u"de", {u"germany", u"de", u"frankfurt"}},
    {u"gb", {u"united kingdom", u"gb", u"uk", u"london"}},
    {u"fr", {u"france", u"fr", u"paris"}},
    {u"ca", {u"canada", u"ca", u"toronto", u"montreal"}},
    {u"sg", {u"singapore", u"sg"}},
    {u"nl", {u"netherlands", u"nl", u"amsterdam"}},
    {u"jp", {u"japan", u"jp", u"tokyo"}},
    {u"in", {u"india", u"in", u"mumbai", u"delhi"}},
    {u"au", {u"australia", u"au", u"sydney"}},
    {u"fi", {u"finland", u"fi", u"helsinki"}},
    {u"tr", {u"turkey", u"tr", u"istanbul"}},
    {u"ch", {u"switzerland", u"ch", u"zurich"}},
    {u"se", {u"sweden", u"se", u"stockholm"}},
    {u"no", {u"norway", u"no", u"oslo"}},
    {u"es", {u"spain", u"es", u"madrid"}},
    {u"it", {u"italy", u"it", u"milan", u"rome"}},
}};

// Listed names that contain an earlier group's two-letter code. A code found
// only inside one of them must not pull the name into that earlier group.
constexpr std::array<const char16_t *, 6> kNamesHidingCodes{u"delhi",   u"sweden",   u"australia",
                                                            u"finland", u"helsinki", u"spain"};

QList<std::pair<qsizetype, qsizetype>> hiddenSpans(const QString &text)
{
    QList<std::pair<qsizetype, qsizetype>> spans;
    for (const char16_t *raw : kNamesHidingCodes) {
        const QString name = QString::fromUtf16(raw);
        // Each search resumes one character after the last hit, so overlapping occurrences of a
        // name are all recorded.
        for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1))
            spans.append({at, at + name.size()});
    }
    return spans;
}

// A hit on a key longer than two characters counts at once; for a two-letter key, hits are tried
// in turn until one lies outside every hidden span.
bool containsKey(const QString &text, const QString &key, const QList<std::pair<qsizetype, qsizetype>> &hidden)
{
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
        if (key.size() != 2)
            return true;
        const bool inside = std::any_of(hidden.begin(), hidden.end(), [&](const auto &span) {
            return at >= span.first && at + key.size() <= span.second;
        });
        if (!inside)
            return true;
    }
    return false;
}

} // namespace

// In "Delhi" the "de" at 0 lies inside the span 0 to 5 of "delhi", so the "de" group is passed
// over and the "in" group matches through "delhi".
QString getCountryCode(const QString &text)
{
    const QString lower = text.toLower();
    const auto hidden = hiddenSpans(lower);
    for (const Group &group : kGroups) {
        for (const char16_t *key : group.keys) {
            if (containsKey(lower, QString::fromUtf16(key), hidden))
                return QString::fromUtf16(group.code);
        }
    }
    return QStringLiteral("us");
}
