// The audio driver's alert-player slot.
#pragma once

struct AlertPlayer;

// Keeps the new player (null to clear) and releases the one held before.
void audio_alert_player(AlertPlayer* player);
// The player now held.
AlertPlayer* audio_alert_current();
