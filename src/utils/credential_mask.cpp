#include "credential_mask.h"

#include <array>
#include <limits>
#include <string_view>

// The mask is a chain of stages that each character passes once:
//
//   JSON members -> Authorization values -> "PrivateKey =" values -> refused keys -> output
//
// Each stage reads what the stage before it wrote, as the rules have always
// applied one after the other: a header value runs on over a member already
// masked, a configuration line ends where a masked string begins. No stage
// reads back, so the work grows with the text; and what reaches the output is
// final, so a limited mask stops as soon as it has enough.

namespace {

// White space around keys and separators: ASCII only, as the mask has always
// read it (a value still ends at any Unicode space).
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Letters compare without case as Unicode folds them, where the Kelvin sign
// is a k and the long s an s: "privateKey" spelt with them is still a key.
bool sameLetter(char16_t lower, QChar c)
{
    const char16_t u = c.unicode();
    return u == lower || (lower >= u'a' && lower <= u'z' && u == lower - (u'a' - u'A'))
        || (lower == u'k' && u == u'\u212A') || (lower == u's' && u == u'\u017F');
}

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
        || u == u'\u212A' || u == u'\u017F';
}

bool sameWord(QStringView text, std::u16string_view lower)
{
    if (text.size() != qsizetype(lower.size()))
        return false;
    for (size_t i = 0; i < lower.size(); ++i) {
        if (!sameLetter(lower[i], text[qsizetype(i)]))
            return false;
    }
    return true;
}

// A member name that holds a credential: any name ending in "token" or
// "password", and "private_key" or "privatekey".
bool isCredentialName(QStringView name)
{
    const auto endsWith = [name](std::u16string_view suffix) {
        return name.size() >= qsizetype(suffix.size()) && sameWord(name.last(qsizetype(suffix.size())), suffix);
    };
    return endsWith(u"token") || endsWith(u"password") || sameWord(name, u"private_key")
        || sameWord(name, u"privatekey");
}

// A word to find in a stream, in lower case, with the table that lets a
// partial match fall back along the word's own prefixes (Knuth-Morris-Pratt)
// instead of reading back.
struct Word {
    std::u16string_view text;
    std::array<quint8, 48> fallback{};

    // at() makes a word too long for the table fail to compile.
    constexpr explicit Word(std::u16string_view lower)
        : text(lower)
    {
        for (size_t i = 1, k = 0; i < lower.size(); ++i) {
            while (k > 0 && lower[i] != lower[k])
                k = fallback[k - 1];
            if (lower[i] == lower[k])
                ++k;
            fallback.at(i) = quint8(k);
        }
    }
};

constexpr Word kAuthorization(u"authorization");
constexpr Word kPrivateKey(u"privatekey");
// wg's words when a key in a configuration is not one: "Key is not the
// correct length or format: `" + the key + "'".
constexpr Word kRefusedKey(u"key is not the correct length or format: `");

class WordFinder
{
public:
    explicit WordFinder(const Word &word)
        : m_word(word)
    { }

    // True when `c` completes the word; the search then starts afresh.
    bool found(QChar c)
    {
        while (m_matched > 0 && !sameLetter(m_word.text[m_matched], c))
            m_matched = m_word.fallback[m_matched - 1];
        if (!sameLetter(m_word.text[m_matched], c) || ++m_matched < m_word.text.size())
            return false;
        m_matched = 0;
        return true;
    }

private:
    const Word &m_word;
    size_t m_matched = 0;
};

// The masked text, cut one character past the limit. Characters go into a
// buffer sized ahead, as appending them one by one to a QString costs a call
// each.
class Output
{
public:
    Output(qsizetype textSize, qsizetype limit, qsizetype &visits)
        : m_limit(limit < 0 ? std::numeric_limits<qsizetype>::max() : limit)
        , m_visits(visits)
    {
        m_text.resize(qMin(m_limit, textSize) + 1);
        m_data = m_text.data();
    }

    void put(QChar c)
    {
        ++m_visits;
        if (full())
            return;
        if (m_size == m_text.size()) {
            m_text.resize(m_size * 2);
            m_data = m_text.data();
        }
        m_data[m_size++] = c;
    }

    void finish() { }

    bool full() const { return m_size > m_limit; }

    QString take()
    {
        m_text.truncate(m_size);
        return std::move(m_text);
    }

private:
    QString m_text;
    QChar *m_data;
    qsizetype m_size = 0;
    const qsizetype m_limit;
    qsizetype &m_visits;
};

template<typename Next, typename... Texts>
void write(Next &next, const Texts &...texts)
{
    for (const QStringView text : {QStringView(texts)...}) {
        for (const QChar c : text)
            next.put(c);
    }
}

// Members whose name holds a credential, at a key position: after '{', ','
// or white space, or at the start of the text, so a quote inside a string
// value is not taken for a key. The name's quotes may be written \" when the
// JSON is held in a JSON string. The value is skipped as a whole, so this
// stage reads the text itself rather than a stream.
template<typename Next>
class JsonMembers
{
public:
    JsonMembers(QStringView text, Next &next, const Output &output, qsizetype &visits)
        : m_text(text)
        , m_next(next)
        , m_output(output)
        , m_visits(visits)
    { }

    void run()
    {
        qsizetype i = 0;
        while (i < m_text.size() && !m_output.full()) {
            bool escaped = false;
            const qsizetype valueStart = keyAt(i, escaped);
            if (valueStart < 0) {
                m_next.put(at(i++));
                continue;
            }
            write(m_next, m_text.sliced(i, valueStart - i));
            i = maskValue(valueStart, escaped);
        }
        m_next.finish();
    }

private:
    QChar at(qsizetype i)
    {
        ++m_visits;
        return m_text[i];
    }

    bool isAt(qsizetype i, QChar c) { return i < m_text.size() && at(i) == c; }

    // Where the value starts when a credential key begins at `i`, else -1.
    qsizetype keyAt(qsizetype i, bool &escaped)
    {
        // A string value cut short (JSON ending inside a JSON string) runs on
        // to the opening quote of the next member: that quote closes the
        // mask and still opens a key.
        if (m_closingQuote >= 0) {
            const qsizetype valueStart = keyEnd(std::exchange(m_closingQuote, -1), escaped);
            if (valueStart >= 0)
                return valueStart;
        }
        const QChar c = at(i);
        if (c == u'{' || c == u',' || isBlank(c))
            return keyEnd(i + 1, escaped);
        return i == 0 ? keyEnd(0, escaped) : -1;
    }

    // Where the value starts when a credential key's quote (\" when escaped)
    // stands at `from`, else -1.
    qsizetype keyEnd(qsizetype from, bool &escaped)
    {
        const qsizetype size = m_text.size();
        qsizetype i = from;
        escaped = isAt(i, u'\\');
        if (escaped)
            ++i;
        if (!isAt(i, u'"'))
            return -1;
        const qsizetype nameStart = ++i;
        while (i < size && isNameChar(at(i)))
            ++i;
        if (!isCredentialName(m_text.sliced(nameStart, i - nameStart)))
            return -1;
        if (isAt(i, u'\\'))
            ++i;
        if (!isAt(i, u'"'))
            return -1;
        ++i;
        while (i < size && isBlank(at(i)))
            ++i;
        if (!isAt(i, u':'))
            return -1;
        ++i;
        while (i < size && isBlank(at(i)))
            ++i;
        return i;
    }

    // Writes the mask of the value at `start`; returns where the text goes on.
    // The mask is written before the value's end is looked for, so a full
    // output stops the pass without reading a long value to its end.
    qsizetype maskValue(qsizetype start, bool escaped)
    {
        const qsizetype size = m_text.size();
        if (escaped && isAt(start, u'\\') && isAt(start + 1, u'"')) {
            write(m_next, u"\\\"", kCredentialMask);
            if (m_output.full())
                return size;
            const qsizetype close = stringEnd(start + 2, true);
            if (close == size || at(close) != u'\\')
                return close;
            write(m_next, u"\\\"");
            m_closingQuote = close;
            return close + 2;
        }
        if (isAt(start, u'"') || isAt(start, u'{') || isAt(start, u'[')) {
            write(m_next, u"\"", kCredentialMask, u"\"");
            if (m_output.full())
                return size;
            if (at(start) != u'"')
                return compoundEnd(start);
            const qsizetype close = stringEnd(start + 1, false);
            if (close == size)
                return size;
            m_closingQuote = close;
            return close + 1;
        }
        if (start == size || isScalarEnd(at(start)))
            return start;
        write(m_next, kCredentialMask);
        qsizetype end = start + 1;
        while (end < size && !isScalarEnd(at(end)))
            ++end;
        return end;
    }

    static bool isScalarEnd(QChar c) { return c == u',' || c == u'}' || c == u']' || c.isSpace(); }

    // The closing quote of a string whose opening quote stands just before
    // `from`. Held in a JSON string, the string closes with \" (returned as
    // the backslash's index) and its own quotes are \\\"; it never runs past
    // an unescaped quote, the end of the string that holds it.
    qsizetype stringEnd(qsizetype from, bool escaped)
    {
        qsizetype backslashes = 0;
        for (qsizetype i = from; i < m_text.size(); ++i) {
            const QChar c = at(i);
            if (c == u'"') {
                if (escaped && backslashes % 4 == 1)
                    return i - 1;
                if (backslashes % 2 == 0)
                    return i;
            }
            backslashes = c == u'\\' ? backslashes + 1 : 0;
        }
        return m_text.size();
    }

    // The end of the object or array that opens at `from`, strings respected.
    qsizetype compoundEnd(qsizetype from)
    {
        qsizetype depth = 0;
        for (qsizetype i = from; i < m_text.size(); ++i) {
            const QChar c = at(i);
            if (c == u'"') {
                i = stringEnd(i + 1, false);
            } else if (c == u'{' || c == u'[') {
                ++depth;
            } else if ((c == u'}' || c == u']') && --depth == 0) {
                return i + 1;
            }
        }
        return m_text.size();
    }

    const QStringView m_text;
    Next &m_next;
    const Output &m_output;
    qsizetype &m_visits;
    qsizetype m_closingQuote = -1;
};

// "Authorization", optionally followed by \ and ", then ':' or '=' with white
// space around it and an optional \ or " opening the value: the value up to a
// line break and, when opened by a quote or backslash, up to a quote or
// backslash, else up to '}' or ','.
template<typename Next>
class AuthorizationValues
{
public:
    AuthorizationValues(Next &next, qsizetype &visits)
        : m_next(next)
        , m_visits(visits)
    { }

    void put(QChar c)
    {
        ++m_visits;
        switch (m_state) {
        case State::text:
            text(c);
            return;
        case State::afterName:
        case State::afterNameBackslash:
        case State::beforeSeparator:
            if (m_state == State::afterName && c == u'\\') {
                m_state = State::afterNameBackslash;
            } else if ((c == u'"' && m_state != State::beforeSeparator) || isBlank(c)) {
                m_state = State::beforeSeparator;
            } else if (c == u':' || c == u'=') {
                m_state = State::afterSeparator;
            } else {
                m_state = State::text;
                text(c);
                return;
            }
            m_next.put(c);
            return;
        case State::afterSeparator:
            if (isBlank(c)) {
                m_next.put(c);
            } else if (c == u'\\') {
                m_next.put(c);
                m_state = State::afterOpeningBackslash;
            } else if (c == u'"') {
                m_next.put(c);
                startValue(true);
            } else {
                startValue(false);
                value(c);
            }
            return;
        case State::afterOpeningBackslash:
            if (c == u'"') {
                m_next.put(c);
                startValue(true);
            } else {
                startValue(true);
                value(c);
            }
            return;
        case State::value:
            value(c);
            return;
        }
    }

    void finish()
    {
        // The separator was seen: the value is there, empty.
        if (m_state == State::afterSeparator || m_state == State::afterOpeningBackslash)
            write(m_next, kCredentialMask);
        m_next.finish();
    }

private:
    enum class State {
        text,
        afterName,
        afterNameBackslash,
        beforeSeparator,
        afterSeparator,
        afterOpeningBackslash,
        value
    };

    void text(QChar c)
    {
        m_next.put(c);
        if (m_word.found(c))
            m_state = State::afterName;
    }

    void startValue(bool quoted)
    {
        write(m_next, kCredentialMask);
        m_quoted = quoted;
        m_state = State::value;
    }

    void value(QChar c)
    {
        const bool end = isLineBreak(c) || (m_quoted ? (c == u'"' || c == u'\\') : (c == u'}' || c == u','));
        if (!end)
            return;
        m_state = State::text;
        text(c);
    }

    Next &m_next;
    qsizetype &m_visits;
    WordFinder m_word{kAuthorization};
    State m_state = State::text;
    bool m_quoted = false;
};

// "PrivateKey =" (any spacing): the value up to the end of its line, which is
// a line break, or the escaped \n or \r of a configuration held in a JSON
// string, or the end of that string.
template<typename Next>
class PrivateKeyValues
{
public:
    PrivateKeyValues(Next &next, qsizetype &visits)
        : m_next(next)
        , m_visits(visits)
    { }

    void put(QChar c)
    {
        ++m_visits;
        switch (m_state) {
        case State::text:
            text(c);
            return;
        case State::afterName:
            if (isBlank(c) || c == u'=') {
                m_next.put(c);
                if (c == u'=')
                    m_state = State::afterEquals;
            } else {
                m_state = State::text;
                text(c);
            }
            return;
        case State::afterEquals:
            if (c == u' ' || c == u'\t') {
                m_next.put(c);
                return;
            }
            write(m_next, kCredentialMask);
            m_state = State::value;
            value(c);
            return;
        case State::value:
            value(c);
            return;
        case State::valueBackslash:
            // An escaped line break or quote ends the value, the backslash
            // staying with it; any other escaped character is part of it.
            if (c == u'n' || c == u'r' || c == u'"') {
                m_state = State::text;
                text(u'\\');
                text(c);
            } else {
                m_state = State::value;
            }
            return;
        }
    }

    void finish()
    {
        if (m_state == State::afterEquals)
            write(m_next, kCredentialMask);
        m_next.finish();
    }

private:
    enum class State { text, afterName, afterEquals, value, valueBackslash };

    void text(QChar c)
    {
        m_next.put(c);
        if (m_word.found(c))
            m_state = State::afterName;
    }

    void value(QChar c)
    {
        if (c == u'\\') {
            m_state = State::valueBackslash;
        } else if (isLineBreak(c) || c == u'"') {
            m_state = State::text;
            text(c);
        }
    }

    Next &m_next;
    qsizetype &m_visits;
    WordFinder m_word{kPrivateKey};
    State m_state = State::text;
};

// The key in wg's "Key is not the correct length or format: `KEY'": from the
// backquote to the last straight quote of the line, so a key holding a quote
// is hidden whole, or to the end of the line when there is none.
template<typename Next>
class RefusedKeys
{
public:
    RefusedKeys(Next &next, qsizetype &visits)
        : m_next(next)
        , m_visits(visits)
    { }

    void put(QChar c)
    {
        ++m_visits;
        if (!m_inKey) {
            m_next.put(c);
            if (m_word.found(c)) {
                write(m_next, kCredentialMask);
                m_inKey = true;
            }
        } else if (isLineBreak(c)) {
            endKey();
            put(c);
        } else if (c == u'\'') {
            m_afterQuote = c;
        } else if (!m_afterQuote.isEmpty()) {
            m_afterQuote += c;
        }
    }

    void finish()
    {
        if (m_inKey)
            endKey();
        m_next.finish();
    }

private:
    // What followed the last quote is text again, read as such.
    void endKey()
    {
        m_inKey = false;
        const QString rest = std::exchange(m_afterQuote, QString());
        for (const QChar c : rest)
            put(c);
    }

    Next &m_next;
    qsizetype &m_visits;
    WordFinder m_word{kRefusedKey};
    bool m_inKey = false;
    QString m_afterQuote;
};

} // namespace

QString maskCredentials(QStringView text, qsizetype limit)
{
    qsizetype visits = 0;
    return detail::maskCredentials(text, limit, visits);
}

QString detail::maskCredentials(QStringView text, qsizetype limit, qsizetype &visits)
{
    Output output(text.size(), limit, visits);
    RefusedKeys refusedKeys(output, visits);
    PrivateKeyValues privateKeys(refusedKeys, visits);
    AuthorizationValues authorization(privateKeys, visits);
    JsonMembers members(text, authorization, output, visits);
    members.run();
    return output.take();
}
