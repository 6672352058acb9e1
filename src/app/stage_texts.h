#pragma once

#include "vpn_stage.h"

#include <QString>

// The words for a connection stage: the home screen's captions, the connect
// button's action, the tray's status and what assistive technology reads.
namespace StageTexts {

// The caption under the connect button ("Tap to connect", "Protected", ...).
QString _stageLabel(VpnStage stage);
// The status pill: "Protected", "Connecting..." or "Not Protected".
QString _pillLabel(VpnStage stage);

// What a press of the connect button does: "Connect" or "Disconnect".
QString actionText(VpnStage stage);
// The stage in a few words: "Protected", "Not Protected", "Connecting...".
QString statusText(VpnStage stage);
// Whole seconds in words, minutes at most as fine as that after the first:
// "less than a minute", "1 minute", "2 hours 5 minutes".
QString spokenDuration(int seconds);
// The stage with the connected time: "Protected, connected for 5 minutes".
QString spokenStatus(VpnStage stage, int elapsedSeconds);
// What is announced when the stage moves from `before` to `after`; empty
// when the change is not worth interrupting the user for.
QString announcement(VpnStage before, VpnStage after);

} // namespace StageTexts
