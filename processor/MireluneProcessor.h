#pragma once

#include "engine/CableMask.h"
#include "engine/EffectEngine.h"
#include "engine/ParameterSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The plug-in's audio processor: owns the parameter tree and the effect engine, and the few
// values that the audio thread, the editor and the host share.
class MireluneProcessor : public juce::AudioProcessor, public juce::AudioProcessorValueTreeState::Listener
{
public:
    MireluneProcessor();
    ~MireluneProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Restores a state block; tells whether it was accepted or ignored as a whole.
    enum class StateResult
    {
        accepted,
        ignored
    };
    StateResult restoreState (const void* data, int sizeInBytes);

    // Fills the record from the current plain parameter values and the modern flags; any thread.
    ParameterSnapshot& readParameterSnapshot (ParameterSnapshot& snapshot) const noexcept;

    // One gesture on a parameter with a plain value (snapped and normalised through its range).
    void setPlainParameter (const juce::String& parameterId, float plainValue);
    // Switches the filter to the modern parameters and writes one row of the filter presets.
    void applyFilterPreset (int row);

    juce::AudioProcessorValueTreeState parameters;
    EffectEngine engine;

    std::atomic<float> inputPeak { 0.0f };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<bool> delay1Modern { true };
    std::atomic<bool> delay2Modern { true };
    std::atomic<bool> restoringState { false };
    std::atomic<bool> filterModern { true };
    std::atomic<float>* filterRaw[6] = {};
    std::atomic<float>* delayRaw[2][9] = {};
    std::atomic<float>* delayToneRaw[2] = {};
    std::atomic<float> hostBpm { 120.0f };
    std::atomic<float>* onRaw[6] = {};
    std::atomic<float>* amountRaw[6] = {};
    std::atomic<float>* levelRaw[6] = {};
    std::atomic<float>* insertRaw[6] = {};
    std::atomic<float>* edgeRaw[7] = {};
    std::atomic<float>* patchRaw = nullptr;
    int currentProgram = 0;

    static constexpr int snapshotParameterCount = 31;
    std::atomic<float>* snapshotRaw[snapshotParameterCount] = {};
    juce::RangedAudioParameter* snapshotParameters[snapshotParameterCount] = {};

private:
    void processBlockBody (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;
    CableMask deriveCableMask() const noexcept;
    // The fixed routing of the last "patch" value, so that a block builds it only when it moves.
    // Audio thread only.
    mutable bool maskKnown = false;
    mutable int maskPatch = 0;
    mutable CableMask maskOfPatch {};
    static float finitePeak (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    // The parameters that the snapshot reads besides those cached above, found once at
    // construction so that no block looks an ID up.
    void cacheSnapshotParameters();
    float plainValue (int snapshotParameter) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MireluneProcessor)
};
