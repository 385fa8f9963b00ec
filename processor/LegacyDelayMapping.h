#pragma once

#include <algorithm>

// The legacy short-delay family (delay 1) and long-delay family (delay 2) expressed as the
// settings of the "delay" + n parameters. Used by the state migration and the factory programs.
struct ModernDelaySettings
{
    float flavor = 0.0f;   // choice: Tape, Bright, Dark
    float legacy = 0.0f;   // 1 when the legacy tone was "Original"
    float mode = 0.0f;     // choice: Time, Sync
    float ms = 0.0f;       // delay time in ms
    float division = 0.0f; // choice: 1/64 .. 1/1
    float feel = 0.0f;     // choice: Straight, Dotted, Triplet
    float spatial = 0.0f;  // choice: Stereo, Ping-Pong, Mono
    float feedback = 0.0f; // %
    float feed = 0.0f;     // %
};

// read (parameter ID as const char*) returns the source's plain value.
template <typename ReadPlainValue>
ModernDelaySettings mapLegacyDelay (int n, ReadPlainValue&& read)
{
    const bool shortDelay = n == 1;
    const int tone = static_cast<int> (read (shortDelay ? "shortTone" : "longTone"));
    const float note = read (shortDelay ? "shortNote" : "longNote");

    ModernDelaySettings settings;
    settings.flavor = static_cast<float> (std::max (tone - 1, 0));
    settings.legacy = tone == 0 ? 1.0f : 0.0f;
    // The short "Slap" timing is a free time; every note value is synced.
    settings.mode = shortDelay ? (note > 0.0f ? 1.0f : 0.0f) : 1.0f;
    settings.ms = read ("slap");
    settings.division = note + (shortDelay ? 1.0f : 3.0f);
    settings.feel = read (shortDelay ? "shortModifier" : "longModifier");
    settings.spatial = tone == 3 ? 1.0f : 0.0f;
    settings.feedback = read (shortDelay ? "shortFeedback" : "longFeedback");
    settings.feed = shortDelay ? 100.0f : read ("feed");
    return settings;
}
