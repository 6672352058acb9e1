// Configuration text from the network: the DNS/MTU adjustment and the check
// that keeps wg-quick from running hooks. Property: whatever the check lets
// through has no hook or SaveConfig key in any line, as wg-quick reads keys.
#include "tunnel_config.h"
#include "vpn_service.h"
#include "wg_quick_tunnel.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

bool hasHookKey(const QString &config)
{
    for (const QString &line : config.split(u'\n')) {
        QString key = line.section(u'#', 0, 0).section(u'=', 0, 0).trimmed().toLower();
        if (key == u"preup" || key == u"postup" || key == u"predown" || key == u"postdown" || key == u"saveconfig")
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString optimized = TunnelConfig::_optimizeConfig(text);
    if (!text.contains(u"[interface]", Qt::CaseInsensitive)) {
        QString expected = text;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (optimized != expected)
            std::abort();
    }
    for (const QString &config : {text, optimized}) {
        if (TunnelConfig::wgQuickConfigProblem(config).isEmpty() && hasHookKey(config))
            std::abort();
    }
    return 0;
}
