#pragma once

// The parameter values that the effect engine uses, read once per block by the processor.
// Plain data: the engine copies it by value and may overwrite fields of its copy.

struct DelaySettings
{
    int voicing = 1;           // 0 "Original", 1..3 the voiced delays
    int mode = 1;              // 0 Time, 1 Sync
    int division = 4;          // 0..6: "1/64" .. "1/1"
    int feel = 0;              // 0 Straight, 1 Dotted, 2 Triplet
    int spatial = 0;           // 0 Stereo, 1 Ping-Pong, 2 Mono
    float tonePercent = 50.0f; // 0..100
    float timeMs = 250.0f;     // Time mode
    float feedback = 0.25f;    // fraction
    float feed = 1.0f;         // input feed, fraction
};

struct ParameterSnapshot
{
    bool insertOn[6] = { false, false, false, false, false, false };
    bool doublerTimesValid = false;
    float doubleLeftMs = 16.0f;
    float doubleRightMs = 21.0f;
    bool filterModern = false;
    float filterHpHz = 20.0f;
    float filterLpHz = 20000.0f;
    float filterHpRes = 0.0f;
    float filterLpRes = 0.0f;
    int filterHpSlope = 1;
    int filterLpSlope = 1;
    bool delaySettingsValid = false;
    DelaySettings delay[2];
    bool moduleOn[6] = { false, false, true, false, false, false };
    float amount[6] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float level[6] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    int shortTone = 0;
    int longTone = 0;
    int shortNote = 0;
    int shortModifier = 0;
    int longNote = 1;
    int longModifier = 0;
    int verbMode = 2;
    int filterMode = 0;
    int driveMode = 0;
    int doubleMode = 0;
    float slapMs = 95.0f;
    float shortFeedback = 0.08f;
    float longFeedback = 0.25f;
    float longFeed = 1.0f;
    float decaySeconds = 1.6f;
    float predelayMs = 25.0f;
    float reverbHpfHz = 180.0f;
    float reverbLpfHz = 8000.0f;
    float legacyFilterHz = 1000.0f;
    float legacyFilterShape = 0.0f; // -1..1
    float drive = 0.25f;            // fraction
    float spread = 0.35f;           // fraction
    float inputDb = 0.0f;
    float outputDb = 0.0f;
    float mix = 0.5f;
    float duck = 0.0f;
    float duckRecoveryMs = 250.0f;
    float reverbLowDecayScale = 1.43f; // filled by the engine from the reverb environment
    float reverbHighDecayScale = 0.66f;
    float reverbLowCrossoverHz = 300.0f;
    float reverbHighCrossoverHz = 3000.0f;
    bool returnMode = false;
    bool bypass = false;
};
