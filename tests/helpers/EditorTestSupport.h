#pragma once

#include "editor/HardwareEditor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

// Shared by the editor tests.

// Counts the gestures that the host would see, per parameter ID.
struct GestureCounter : juce::AudioProcessorListener
{
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureCounter() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++begins[idOf (index)];
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[idOf (index)]; }

    juce::String idOf (int index) const
    {
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return p->paramID;
        return "#" + juce::String (index);
    }

    int totalBegins() const
    {
        int n = 0;
        for (const auto& [id, count] : begins)
            n += count;
        return n;
    }

    int totalEnds() const
    {
        int n = 0;
        for (const auto& [id, count] : ends)
            n += count;
        return n;
    }

    juce::AudioProcessor& processor;
    std::map<juce::String, int> begins, ends;
};

struct EditorFixture : ::testing::Test
{
    MireluneProcessor processor;
    std::unique_ptr<HardwareEditor> editor = std::make_unique<HardwareEditor> (processor);

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

    void setPlain (const char* id, float plain)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }

    float plain (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    // One tick; tells whether it repainted.
    bool tick()
    {
        const int before = editor->timerRepaintCount;
        editor->timerCallback();
        return editor->timerRepaintCount != before;
    }

    void settle()
    {
        for (int i = 0; i < 200 && tick(); ++i)
        {
        }
        ASSERT_FALSE (tick());
    }
};
