#pragma once

#include "engine/CableMask.h"
#include "engine/DelayModule.h"
#include "engine/Distortion.h"
#include "engine/Doubler.h"
#include "engine/FilterModule.h"
#include "engine/ModuleIndex.h"
#include "engine/ParameterSnapshot.h"
#include "engine/Reverb.h"
#include "engine/RoutingGraph.h"

#include <cstdint>

// All DSP state of the plug-in: the routing graph, the six modules, the gain smoothers,
// the routing fade, the ducker and the bypass. Touched only by the audio thread and by
// prepareToPlay; only prepareToPlay allocates.
class EffectEngine
{
public:
    EffectEngine();

    // Sizes every line for the rate, takes a waiting routing at once, clears the signal
    // state and snaps the smoothers (the bypass and delay-time smoothers keep gliding).
    // A rate that is not positive and finite keeps the previous preparation.
    void prepareToPlay (double sampleRate);
    // Clears signal state: lines, filter states, tails, ducker.
    void reset();
    // Block-rate coefficients from a snapshot and the host tempo.
    void update (const ParameterSnapshot* snapshot, float tempo);
    // Processes a block in place.
    void render (float* __restrict left, float* __restrict right, int numSamples) noexcept;

    // Swaps in the routing tables of currentMask.
    void applyCableMask() noexcept;
    bool routeExists (int from, int to, int depth) const noexcept
    {
        return ::routeExists (currentMask, from, to, depth);
    }

    bool isPrepared() const noexcept { return prepared; }

    // Modules, in the order their state is declared.
    FilterModule filter;
    DelayModule delays;
    Doubler doubler;
    Reverb reverb;
    Distortion distortion;

    // Routing in force, derived tables, routing waiting for the fade.
    RoutingTables routing;
    CableMask currentMask = parallelCableMask();
    CableMask pendingMask = parallelCableMask();
    bool maskChangePending = false;
    float routingFade = 1.0f;

    // Per-module smoothers and tails.
    float amountSmoothed[moduleCount] = {};
    float insertSmoothed[moduleCount] = {};
    float onSmoothed[moduleCount] = {};
    float levelSmoothed[moduleCount] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    int64_t tailCountdown[moduleCount] = {};
    int64_t tailLength[moduleCount] = {};

    ParameterSnapshot params; // the snapshot of the last update, as the engine adjusted it
    float sampleRate = 48000.0f;
    float bpm = 120.0f; // last accepted tempo

    // Global smoothers.
    float inputGainSmoothed = 1.0f;
    float outputGainSmoothed = 1.0f;
    float mixSmoothed = 0.5f;
    float returnSmoothed = 0.0f;
    float bypassSmoothed = 0.0f;
    double delayTimeSmoothed[2] = { 4560.0, 24000.0 }; // samples, read by the delays

    // Ducker.
    float duckEnvelope = 0.0f;
    float duckGainSmoothed = 1.0f;
    float duckAttackCoef = 0.002f;
    float duckReleaseCoef = 0.0001f;

    // The render loop works through a block in chunks of at most this many samples.
    static constexpr int chunkLength = 64;

private:
    // Per-sample values of one chunk that do not depend on the routing: the input, every gain
    // smoother, the routing fade, the delay times and the doubler LFO.
    struct ChunkGlides
    {
        alignas (32) float x[2][chunkLength];
        alignas (32) float inputGain[chunkLength];
        alignas (32) float outputGain[chunkLength];
        alignas (32) float mix[chunkLength];
        alignas (32) float returnGain[chunkLength];
        alignas (32) float bypass[chunkLength];
        alignas (32) float fade[chunkLength];
        alignas (32) float level[moduleCount][chunkLength];
        alignas (32) float amount[moduleCount][chunkLength];
        alignas (32) double delayTime[2][chunkLength];
        alignas (32) float lfo[2][chunkLength]; // sine, cosine
        alignas (32) float duckEnvelope[chunkLength];
    };

    // What the consumers of a node see over the samples being rendered: its values and its
    // activity, either in its own buffers or in those of the node whose signal it passes on.
    struct NodeView
    {
        const float* left;
        const float* right;
        const uint32_t* active; // 1 where the node counts toward the output
        bool silent;            // every value is a zero, so the node adds nothing to a sum
        bool inert;             // never active: it adds nothing to the output
        int finite;             // 1 every value is finite, 0 not, -1 not looked at yet
    };

    // One stereo buffer per routing node and the scratch of the module that runs.
    struct ChunkNodes
    {
        alignas (32) float out[7][2][chunkLength];
        alignas (32) uint32_t active[7][chunkLength];
        NodeView view[7];
        alignas (32) float in[2][chunkLength];
        alignas (32) uint32_t inActive[chunkLength];
        alignas (32) uint32_t inactive[chunkLength] = {}; // never written: an input without activity
        alignas (32) float wet[2][chunkLength];
        alignas (32) float y[2][chunkLength];
        alignas (32) float wetGain[chunkLength];
        alignas (32) float insert[chunkLength];
        alignas (32) float on[chunkLength];
        alignas (32) float g[chunkLength];       // a send module's input gain when it is no insert
        alignas (32) uint32_t loud[chunkLength]; // the send module's input is above its tail threshold
        alignas (32) uint32_t runs[chunkLength];
    };

    struct BlockTargets;

    // Fills the glides of samples [0, n) of a chunk; returns where a waiting routing takes over
    // (n when none does).
    int glideChunk (const float* left, const float* right, int n, const BlockTargets& t) noexcept;
    // Runs every connected module in processing order over samples [begin, end) of the chunk
    // and sums the output's sources into nodes.wet.
    void renderNodes (int begin, int end, const BlockTargets& t) noexcept;
    void runSendModule (int m, const uint32_t* inActive, int begin, int end, const BlockTargets& t) noexcept;
    // Whether a send module that is off, no insert, settled and out of tail may be left out:
    // its node is then all zeros, which no sum notices.
    bool sendModuleIdle (int m, const BlockTargets& t) const noexcept;
    bool nodeFinite (int node, int begin, int end) noexcept;
    void runModule (int m, const float* inL, const float* inR, float* outL, float* outR, int begin, int end) noexcept;

    ChunkGlides glides;
    ChunkNodes nodes;
    bool prepared = false;

    // Block-rate values and the inputs they were made from: unchanged inputs reuse them.
    bool duckKnown = false;
    float duckRate = 0.0f, duckRecovery = 0.0f;
    bool glidesKnown = false;
    float glidesRate = 0.0f, glideA10 = 0.0f;
    double glideA40 = 0.0;
    float gainDb[2] = {}, gainTarget[2] = {}; // input, output
};
