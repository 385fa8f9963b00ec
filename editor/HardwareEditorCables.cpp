#include "editor/HardwareEditor.h"

#include "editor/EmbeddedResources.h"
#include "editor/PanelGeometry.h"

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

//==============================================================================
namespace
{
const juce::Colour captionColour { 0xffedf0e7 };
const juce::Colour looseCableShadow { 0x73000000 };
const juce::Colour looseCableBody { 0xffb48e5f };
const juce::Colour looseCableHighlight { 0xffe7d4a8 };
} // namespace

const juce::Image& HardwareEditor::cableImage (int source, int destination)
{
    const auto name = "cable" + juce::String (source) + juce::String (destination) + "_png";
    auto found = cableImages.find (name);
    if (found == cableImages.end())
    {
        // A missing image is remembered as a null image and not looked up again.
        int size = 0;
        juce::Image image;
        if (const char* data = getNamedResource (name.toRawUTF8(), size); data != nullptr && size > 0)
            image = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
        found = cableImages.emplace (name, image).first;
    }
    return found->second;
}

void HardwareEditor::drawCables (juce::Graphics& g)
{
    const auto mask = currentCableMask();
    if (! sameCableMask (mask, parallelCableMask()) || cableDragSource >= 0)
    {
        // The art shows the parallel cables: replace its patch bay with the bare one.
        const auto& band = panel::cableBandArea;
        drawImageInside (g, noCablesImage, { 0, 0 }, { band.x, band.y, band.w, band.h });

        for (int source = 0; source <= inputNode; ++source)
            for (int destination = 0; destination <= outputBit; ++destination)
                if (mask.hasCable (source, destination)
                    && ! (source == liftedCableSource && destination == liftedCableDestination))
                {
                    const auto& image = cableImage (source, destination);
                    drawImageInside (g, image, { 0, panel::cableStripTop },
                                     image.getBounds().withY (panel::cableStripTop));
                }
    }

    drawLooseCable (g);
}

void HardwareEditor::drawLooseCable (juce::Graphics& g)
{
    juce::Point<float> start;
    if (cableDragSource >= 0)
        start = jackPosition (cableDragSource, true);
    else if (pendingInputJack >= 0)
        start = mousePosition;
    else
        return;
    const auto end = pendingInputJack >= 0 ? jackPosition (pendingInputJack, false) : mousePosition;

    // It hangs below its upper end and rises into its lower end.
    juce::Path cable;
    cable.startNewSubPath (start);
    cable.cubicTo (start.x, start.y + panel::looseCableSag, end.x, end.y - panel::looseCableSag, end.x, end.y);

    const std::pair<float, juce::Colour> strokes[3] = { { 15.0f, looseCableShadow },
                                                        { 10.0f, looseCableBody },
                                                        { 2.0f, looseCableHighlight } };
    for (const auto& [thickness, colour] : strokes)
    {
        g.setColour (colour);
        g.strokePath (cable, juce::PathStrokeType (thickness));
    }
}

void HardwareEditor::drawRoutingCaption (juce::Graphics& g)
{
    const auto mask = currentCableMask();
    const char* caption = "CUSTOM ROUTING";
    if (sameCableMask (mask, CableMask {}))
        caption = "NO CABLES";
    else if (sameCableMask (mask, parallelCableMask()))
        caption = "PARALLEL ROUTING";
    else if (sameCableMask (mask, serialCableMask()))
        caption = "SERIAL ROUTING";
    drawLayoutText (g, "INIT / NORMAL ROUTING", caption, captionColour, 0.0f, -3.88f, 3.5f);
}

juce::Point<float> HardwareEditor::jackPosition (int node, bool isOutput) noexcept
{
    if (node < 0 || node >= panel::routingNodeCount)
        return {};
    return { panel::jackX (node), panel::jackY (isOutput) };
}

int HardwareEditor::jackAt (juce::Point<float> designPoint, bool isOutput, float radius) noexcept
{
    for (int node = 0; node < panel::routingNodeCount; ++node)
    {
        if ((isOutput && node == outputBit) || (! isOutput && node == inputNode))
            continue;
        const auto centre = jackPosition (node, isOutput);
        if (std::hypot (designPoint.x - centre.x, designPoint.y - centre.y) < radius)
            return node;
    }
    return -1;
}
