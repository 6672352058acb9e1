#include "credential_mask.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {


qsizetype backslashesBefore(const QString &text, qsizetype at)
{
    qsizetype count = 0;
    while (at - count - 1 >= 0 && text[at - count - 1] == u'\\')
        ++count;
    return count;
}

// End of a JSON string whose opening quote stands just before `from`: the
// index of its closing quote. Inside an escaped JSON text (a JSON document held
// in a JSON string) the closing quote is written \" and a quote of the inner
// text \\\"; the search never runs past the end of the string that holds it.
qsizetype stringEnd(const QString &text, qsizetype from, bool escaped)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] != u'"')
            continue;
        const qsizetype slashes = backslashesBefore(text, i);
        if (escaped && slashes % 4 == 1)
            return i - 1;
        if (slashes % 2 == 0)
            return i;
    }
    return text.size();
}

// End of a nested object or array starting at `from`, strings respected.
qsizetype compoundEnd(const QString &text, qsizetype from)
{
    int depth = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            i = stringEnd(text, i + 1, false);
        } else if (c == u'{' || c == u'[') {
            ++depth;
        } else if (c == u'}' || c == u']') {
            if (--depth == 0)
                return i + 1;
        }
    }
    return text.size();
}

qsizetype scalarEnd(const QString &text, qsizetype from)
{
    qsizetype i = from;
    while (i < text.size() && !QStringView(u",}]\r\n").contains(text[i]) && !text[i].isSpace())
        ++i;
    return i;
}

QString maskJsonMembers(const QString &text)
{
    // A key opens an object or follows a comma, so a quote inside a string
    // value is never taken for a key.
    static const QRegularExpression key(
        uR"re((?:^|[{,\s])(\\?)"([A-Za-z0-9_]*(?:token|password)|private_?key)\\?"\s*:\s*)re"_s,
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype copied = 0;
    for (auto match = key.match(text); match.hasMatch(); match = key.match(text, copied)) {
        const qsizetype valueStart = match.capturedEnd(0);
        const bool escaped = !match.captured(1).isEmpty();
        out += QStringView(text).mid(copied, valueStart - copied);
        qsizetype valueEnd = valueStart;
        if (escaped && QStringView(text).mid(valueStart, 2) == u"\\\"") {
            const qsizetype close = stringEnd(text, valueStart + 2, true);
            const bool closedInside = close < text.size() && text[close] == u'\\';
            out += u"\\\""_s + kCredentialMask + (closedInside ? u"\\\""_s : QString());
            valueEnd = closedInside ? close + 2 : close;
        } else if (valueStart < text.size() && text[valueStart] == u'"') {
            valueEnd = qMin(stringEnd(text, valueStart + 1, false) + 1, text.size());
            out += u"\""_s + kCredentialMask + u"\""_s;
        } else if (valueStart < text.size() && (text[valueStart] == u'{' || text[valueStart] == u'[')) {
            valueEnd = compoundEnd(text, valueStart);
            out += u"\""_s + kCredentialMask + u"\""_s;
        } else {
            valueEnd = scalarEnd(text, valueStart);
            if (valueEnd > valueStart)
                out += kCredentialMask;
        }
        copied = qMax(valueEnd, valueStart);
        if (copied >= text.size())
            break;
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString maskAuthorization(const QString &text)
{
    static const QRegularExpression header(uR"re(authorization\\?"?\s*[:=]\s*(\\?"?))re"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype copied = 0;
    for (auto match = header.match(text); match.hasMatch(); match = header.match(text, copied)) {
        const qsizetype valueStart = match.capturedEnd(0);
        const bool quoted = !match.captured(1).isEmpty();
        qsizetype valueEnd = valueStart;
        while (valueEnd < text.size()) {
            const QChar c = text[valueEnd];
            if (c == u'\r' || c == u'\n' || (quoted ? (c == u'"' || c == u'\\') : (c == u'}' || c == u',')))
                break;
            ++valueEnd;
        }
        out += QStringView(text).mid(copied, valueStart - copied);
        out += kCredentialMask;
        copied = valueEnd;
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString maskPrivateKeyLines(const QString &text)
{
    static const QRegularExpression line(uR"(PrivateKey\s*=[ \t]*)"_s, QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype copied = 0;
    for (auto match = line.match(text); match.hasMatch(); match = line.match(text, copied)) {
        const qsizetype valueStart = match.capturedEnd(0);
        // The value runs to the end of its line: a real line break, or the
        // escaped \n or \r of a configuration held in a JSON string, or the
        // end of that string.
        qsizetype valueEnd = valueStart;
        while (valueEnd < text.size()) {
            const QChar c = text[valueEnd];
            if (c == u'\r' || c == u'\n' || c == u'"')
                break;
            if (c == u'\\' && valueEnd + 1 < text.size()) {
                const QChar next = text[valueEnd + 1];
                if (next == u'n' || next == u'r' || next == u'"')
                    break;
                ++valueEnd;
            }
            ++valueEnd;
        }
        out += QStringView(text).mid(copied, valueStart - copied);
        out += kCredentialMask;
        copied = qMin(valueEnd, text.size());
    }
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

QString maskCredentials(const QString &text)
{
    return maskPrivateKeyLines(maskAuthorization(maskJsonMembers(text)));
}

