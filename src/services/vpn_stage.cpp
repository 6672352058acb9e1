/*
 * Names a stage by its enumerator through the Q_ENUM_NS meta-enum, e.g. connecting gives
 * "connecting".
 */
#include "vpn_stage.h"

#include <QMetaEnum>

namespace VpnStages {

QString stageName(VpnStage stage)
{
    return QString::fromLatin1(QMetaEnum::fromType<VpnStage>().valueToKey(static_cast<int>(stage)));
}

} // namespace VpnStages
