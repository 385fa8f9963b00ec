#include "editor/HardwareEditor.h"

// The routing as the patch bay shows it, and the one way the editor changes it: the seven edge
// parameters and "patch" = "Custom cables", each as a gesture the host records.

CableMask HardwareEditor::currentCableMask() const
{
    const int patch = static_cast<int> (rawParameterValue ("patch"));
    auto mask = patchToCableMask (patch);
    if (patch == customCablesPatch)
        for (int k = 0; k < 7; ++k)
            mask[k] = static_cast<uint8_t> (rawParameterValue ("edge" + juce::String (k)));
    mask[7] = 0;
    return mask;
}

void HardwareEditor::writeCableMask (const CableMask& mask)
{
    // Edges first, "patch" last: the audio thread only ever switches to a mask it validated.
    for (int k = 0; k < 7; ++k)
        setParameterValue ("edge" + juce::String (k), static_cast<float> (mask[k]));
    setParameterValue ("patch", static_cast<float> (customCablesPatch));

    presetLabel = "Custom Patch";
    lastShownProgram = processor.currentProgram;
}

bool HardwareEditor::sameCableMask (const CableMask& a, const CableMask& b) noexcept { return a == b; }
