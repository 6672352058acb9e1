#include "tunnel_config.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace TunnelConfig {

QString _optimizeConfig(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].endsWith(u'\r'))
            lines[i].chop(1);
    }

    QStringList out;
    qsizetype header = -1; // output position of the open interface section's header
    bool dnsSeen = false;
    bool mtuSeen = false;

    const auto closeSection = [&] {
        qsizetype at = header + 1;
        if (!dnsSeen)
            out.insert(at++, u"DNS = 1.1.1.1, 8.8.8.8"_s);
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
                if (equals >= 0) {
                    out.append(u"DNS = "_s + trimmed.mid(equals + 1).trimmed() + u", 1.1.1.1, 8.8.8.8"_s);
                    continue;
                }
            }
            if (key.startsWith(u"mtu"))
                mtuSeen = true;
        }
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
            if ((c.unicode() < 0x20 && c != u'\t' && c != u'\r') || c.unicode() == 0x7f)
                return where + u" contains a control character."_s;
        }
        const qsizetype hash = line.indexOf(u'#');
        const QStringView content = hash < 0 ? line : line.first(hash);
        const qsizetype equals = content.indexOf(u'=');
        const QString key = (equals < 0 ? content : content.first(equals)).trimmed().toString();
        if (key.isEmpty()) {
            if (!content.trimmed().isEmpty())
                return where + u" has a value without a key."_s;
            continue;
        }
        if (key.startsWith(u'[')) {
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
        for (const QString &command : commandKeys) {
            if (key.compare(command, Qt::CaseInsensitive) == 0)
                return where + u" sets "_s + command + u", a shell command that wg-quick would run as root."_s;
        }
        if (key.compare(u"SaveConfig", Qt::CaseInsensitive) == 0)
            return where + u" sets SaveConfig, which would make wg-quick write files as root."_s;
        if (equals < 0)
            return where + u" has no \"=\"."_s;
        const QStringList &known = section == Section::peer ? peerKeys : interfaceKeys;
        if (section == Section::none || !keyPattern.match(key).hasMatch() || !known.contains(key.toLower()))
            return where + u" has a key that a client tunnel does not use."_s;
    }
    if (!hasInterface)
        return u"The configuration was refused: it has no [Interface] section."_s;
    return {};
}

} // namespace TunnelConfig
