#pragma once

#include "vpn_stage.h"

#include <QString>

// The home screen's words for a connection stage.
namespace StageTexts {

// The caption under the connect button ("Tap to connect", "Protected", ...).
QString _stageLabel(VpnStage stage);
// The status pill: "Protected", "Connecting..." or "Not Protected".
QString _pillLabel(VpnStage stage);

} // namespace StageTexts
