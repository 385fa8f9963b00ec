#include "editor/HardwareEditor.h"

void HardwareEditor::paint (juce::Graphics& g)
{
    // Only the margins around the design area stay black.
    g.fillAll (juce::Colour (0xff000000));

    const juce::Graphics::ScopedSaveState designSpace (g);
    g.addTransform (designToComponentTransform());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    drawPanelArt (g);
}

void HardwareEditor::drawPanelArt (juce::Graphics& g)
{
    // A null image (missing art) draws nothing.
    g.drawImageAt (panelImage, 0, 0);
}
