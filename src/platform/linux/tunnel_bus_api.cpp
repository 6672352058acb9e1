/*
 * Converts tunnel stages to and from their enum key names, which is the form the Stage property
 * takes on the bus.
 */
#include "tunnel_bus_api.h"

#include <QMetaEnum>

namespace TunnelBus {

QString stageName(TunnelComponent::Stage stage)
{
    return QString::fromLatin1(QMetaEnum::fromType<TunnelComponent::Stage>().valueToKey(int(stage)));
}

std::optional<TunnelComponent::Stage> stageFromName(const QString &name)
{
    bool ok = false;
    const int value = QMetaEnum::fromType<TunnelComponent::Stage>().keyToValue(name.toLatin1().constData(), &ok);
    if (!ok)
        return std::nullopt;
    return TunnelComponent::Stage(value);
}

} // namespace TunnelBus
