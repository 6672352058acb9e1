/*
 * Prepares and checks wg-quick configuration text without touching the system. _optimizeConfig
 * first asks resolversInsideTunnel which of the two public resolvers the peers' AllowedIPs cover,
 * then copies the text line by line, extending an existing DNS line and adding missing DNS and MTU
 * lines under the first [Interface] header. wgQuickConfigProblem reads the text on its own, line
 * by line, and returns a message naming the first refused line, or an empty string when every line
 * passes.
 */
#include "tunnel_config.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace TunnelConfig {

namespace {

// The public resolvers added to a tunnel's DNS line.
const QHostAddress kResolvers[] = {QHostAddress(u"1.1.1.1"_s), QHostAddress(u"8.8.8.8"_s)};

// Those public resolvers that the peers' AllowedIPs route into the tunnel.
// Any other would be reached in the clear: wg-quick makes the DNS line the
// machine's resolvers, so every name lookup would leave outside the tunnel.
QStringList resolversInsideTunnel(const QStringList &lines)
{
    QList<std::pair<QHostAddress, int>> allowed;
    bool inPeer = false;
    for (const QString &line : lines) {
        const QString key = line.trimmed().toLower();
        if (key.startsWith(u'[')) {
            // Any other header, [Interface] included, ends the peer section, so AllowedIPs found
            // there are ignored.
            inPeer = key == u"[peer]";
            continue;
        }
        const qsizetype equals = key.indexOf(u'=');
        if (!inPeer || equals < 0 || key.left(equals).trimmed() != u"allowedips")
            continue;
        // Values are cut from the original line rather than the lowercased key; each
        // comma-separated prefix loses anything after "#", and one parseSubnet cannot read gives a
        // null address and is dropped.
        for (const QString &prefix : line.mid(line.indexOf(u'=') + 1).split(u',', Qt::SkipEmptyParts)) {
            const auto subnet = QHostAddress::parseSubnet(prefix.section(u'#', 0, 0).trimmed());
            if (!subnet.first.isNull())
                allowed.append(subnet);
        }
    }
    QStringList inside;
    for (const QHostAddress &resolver : kResolvers) {
        if (std::any_of(allowed.cbegin(), allowed.cend(),
                        [&resolver](const auto &subnet) { return resolver.isInSubnet(subnet); }))
            inside.append(resolver.toString());
    }
    return inside;
}

} // namespace

QString _optimizeConfig(const QString &text)
{
    QStringList lines = text.split(u'\n');
    // Every line but the last loses one trailing carriage return, so CRLF text compares like LF
    // text.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].endsWith(u'\r'))
            lines[i].chop(1);
    }
    const QString resolvers = resolversInsideTunnel(lines).join(u", "_s);

    QStringList out;
    qsizetype header = -1; // output position of the open interface section's header
    bool dnsSeen = false;
    bool mtuSeen = false;

    const auto closeSection = [&] {
        qsizetype at = header + 1;
        if (!dnsSeen && !resolvers.isEmpty())
            out.insert(at++, u"DNS = "_s + resolvers);
        if (!mtuSeen)
            out.insert(at, u"MTU = 1360"_s);
        header = -1;
    };

    for (const QString &line : std::as_const(lines)) {
        const QString trimmed = line.trimmed();
        const QString key = trimmed.toLower();
        if (key == u"[interface]") {
            header = out.size();
            out.append(trimmed);
            continue;
        }
        if (header >= 0 && !key.startsWith(u'[')) {
            if (key.startsWith(u"dns")) {
                dnsSeen = true;
                const qsizetype equals = trimmed.indexOf(u'=');
                if (equals >= 0 && !resolvers.isEmpty()) {
                    out.append(u"DNS = "_s + trimmed.mid(equals + 1).trimmed() + u", "_s + resolvers);
                    continue;
                }
            }
            if (key.startsWith(u"mtu"))
                mtuSeen = true;
        }
        // The next header closes the interface section; marking both keys seen keeps any later
        // [Interface] section from getting lines inserted.
        if (key.startsWith(u'[') && header >= 0) {
            closeSection();
            dnsSeen = true;
            mtuSeen = true;
        }
        out.append(line);
    }
    if (header >= 0)
        closeSection();
    return out.join(u'\n');
}

QString wgQuickConfigProblem(QStringView config)
{
    static const QStringList interfaceKeys = {u"privatekey"_s, u"listenport"_s, u"fwmark"_s, u"address"_s,
                                              u"dns"_s,        u"mtu"_s,        u"table"_s};
    static const QStringList peerKeys = {u"publickey"_s, u"presharedkey"_s, u"allowedips"_s, u"endpoint"_s,
                                         u"persistentkeepalive"_s};
    static const QStringList commandKeys = {u"PreUp"_s, u"PostUp"_s, u"PreDown"_s, u"PostDown"_s};
    static const QRegularExpression keyPattern(u"^[A-Za-z]+$"_s);

    enum class Section { none, interface, peer };
    Section section = Section::none;
    bool hasInterface = false;
    int number = 0;
    for (QStringView line : config.split(u'\n')) {
        ++number;
        const QString where = u"The configuration was refused: line "_s + QString::number(number);
        for (QChar c : line) {
            // Refused: any C0 control character except tab and carriage return, and DEL.
            if ((c.unicode() < 0x20 && c != u'\t' && c != u'\r') || c.unicode() == 0x7f)
                return where + u" contains a control character."_s;
        }
        // The key is the trimmed text before the first "=" of the part before "#"; "PrivateKey =
        // a=b" gives "PrivateKey".
        const qsizetype hash = line.indexOf(u'#');
        const QStringView content = hash < 0 ? line : line.first(hash);
        const qsizetype equals = content.indexOf(u'=');
        const QString key = (equals < 0 ? content : content.first(equals)).trimmed().toString();
        // A blank or comment-only line is skipped; a line such as "= x" is refused.
        if (key.isEmpty()) {
            if (!content.trimmed().isEmpty())
                return where + u" has a value without a key."_s;
            continue;
        }
        if (key.startsWith(u'[')) {
            // Headers must match exactly apart from case: "[Interface] x" counts as an unknown
            // section.
            if (key.compare(u"[Interface]", Qt::CaseInsensitive) == 0) {
                section = Section::interface;
                hasInterface = true;
            } else if (key.compare(u"[Peer]", Qt::CaseInsensitive) == 0) {
                section = Section::peer;
            } else {
                return where + u" starts an unknown section."_s;
            }
            continue;
        }
        // Hook keys and SaveConfig are refused in any section, before any section and without "=";
        // the message uses the canonical spelling.
        for (const QString &command : commandKeys) {
            if (key.compare(command, Qt::CaseInsensitive) == 0)
                return where + u" sets "_s + command + u", a shell command that wg-quick would run as root."_s;
        }
        if (key.compare(u"SaveConfig", Qt::CaseInsensitive) == 0)
            return where + u" sets SaveConfig, which would make wg-quick write files as root."_s;
        if (equals < 0)
            return where + u" has no \"=\"."_s;
        const QStringList &known = section == Section::peer ? peerKeys : interfaceKeys;
        // The key must be letters only, inside a section, and in that section's list once
        // lowercased; "Endpoint" under [Interface] is refused.
        if (section == Section::none || !keyPattern.match(key).hasMatch() || !known.contains(key.toLower()))
            return where + u" has a key that a client tunnel does not use."_s;
    }
    // A text of only comments and [Peer] sections reaches here and is refused.
    if (!hasInterface)
        return u"The configuration was refused: it has no [Interface] section."_s;
    return {};
}

} // namespace TunnelConfig
