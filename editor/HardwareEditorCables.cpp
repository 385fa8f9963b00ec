/*
 * Turns presses, drags and menu choices on the jacks into changes of a cable mask, and draws the
 * cables that mask holds. Apart from clearing the whole bay, an edit reads the mask from the
 * parameters, alters a local copy and stores it through writeCableMask; a cable being added must
 * pass applyCableRule first. Between press and release the carried cable lives in cableDragSource,
 * liftedCableSource, liftedCableDestination and pendingInputJack, where -1 means none. A lifted
 * cable stays in the parameters until its drop is accepted, so the drawing has to hide it
 * meanwhile.
 */
#include "editor/HardwareEditor.h"

#include "editor/EmbeddedResources.h"
#include "editor/PanelGeometry.h"
#include "editor/PanelPalette.h"

// The routing as the patch bay shows it, and the one way the editor changes it: the seven edge
// parameters and "patch" = "Custom cables", each as a gesture the host records.

CableMask HardwareEditor::currentCableMask() const
{
    const int patch = static_cast<int> (rawParameterValue ("patch"));
    // A row is a source and each bit in it a destination: 6 (binary 110) in row 0 means cables
    // from node 0 to nodes 1 and 2. The edge parameters count only under the custom patch.
    auto mask = patchToCableMask (patch);
    if (patch == customCablesPatch)
        for (int k = 0; k < 7; ++k)
            mask[k] = static_cast<uint8_t> (rawParameterValue ("edge" + juce::String (k)));
    // Row 7 has no edge parameter. Kept at zero, it cannot make two masks with the same cables
    // compare as different.
    mask[7] = 0;
    return mask;
}

void HardwareEditor::writeCableMask (const CableMask& mask)
{
    // Edges first, "patch" last: the audio thread only ever switches to a mask it validated.
    for (int k = 0; k < 7; ++k)
        setParameterValue ("edge" + juce::String (k), static_cast<float> (mask[k]));
    // Without this, an edit made on another patch would not show, because currentCableMask reads
    // the edges only under the custom one.
    setParameterValue ("patch", static_cast<float> (customCablesPatch));

    presetLabel = "Custom Patch";
    lastShownProgram = processor.currentProgram;
}

bool HardwareEditor::sameCableMask (const CableMask& a, const CableMask& b) noexcept { return a == b; }

//==============================================================================
namespace
{
const char* const circularRouteNotice = "Circular route blocked. Disconnect the return path first.";
// Indexed by source node, so the order must match the mask rows.
const char* const cableSourceNames[7] = { "Delay 1", "Delay 2", "Reverb", "Filter", "Distortion", "Doubler", "Input" };
constexpr int clearAllCablesItem = 1;

uint8_t bit (int node) { return static_cast<uint8_t> (1u << node); }
} // namespace

// The mask comes by value, so a refusal touches neither the caller's copy nor the parameters. A
// caller moving a cable clears its old bit first: the check then judges the routing that would
// result, and a refused move leaves the cable where it was.
bool HardwareEditor::applyCableRule (CableMask mask, int source, int destination)
{
    // Must be settled before mask[source] is indexed, since a source may be -1 or too large. It
    // also rules out a node feeding itself and the input wired straight to the output.
    const bool possible = source >= 0 && source <= inputNode && destination >= 0 && destination <= outputBit
                          && destination != inputNode && ! (source == inputNode && destination == outputBit)
                          && source != destination;
    if (possible)
    {
        // Adding node 0 to node 3 ORs 8 into row 0, so 2 becomes 10; a cable already present
        // changes nothing.
        mask[source] = static_cast<uint8_t> (mask[source] | bit (destination));
        if (isValidCableMask (mask))
        {
            writeCableMask (mask);
            return true;
        }
    }

    // Every reason of refusal gets the same notice; nothing is written.
    showCircularRouteNotice();
    return false;
}

void HardwareEditor::showCircularRouteNotice() { showNotice (circularRouteNotice); }

// Resets all four fields together, so no half-carried state survives. It does not repaint; that is
// left to the caller.
void HardwareEditor::dropCarriedCable() noexcept
{
    cableDragSource = liftedCableSource = liftedCableDestination = pendingInputJack = -1;
}

bool HardwareEditor::carriesLiftedCable() const noexcept
{
    return liftedCableSource >= 0 && liftedCableDestination >= 0;
}

// Finishes a carry begun from the source menu, on the next press over an input jack. The lifted
// fields must be set, as they index the mask here.
void HardwareEditor::replugCarriedCable (int input)
{
    auto mask = currentCableMask();
    mask[liftedCableSource] = static_cast<uint8_t> (mask[liftedCableSource] & ~bit (liftedCableDestination));
    applyCableRule (mask, cableDragSource, input);
    dropCarriedCable();
    repaint();
}

// One cable on the jack is lifted at once, none starts a cable from the input end, and several
// open a menu to choose which to lift.
void HardwareEditor::inputJackPress (int input)
{
    const auto mask = currentCableMask();
    juce::Array<int> sources;
    for (int source = 0; source <= inputNode; ++source)
        if (mask.hasCable (source, input))
            sources.add (source);

    if (sources.size() == 1)
    {
        // The one cable is lifted off its jack: drawn loose until the release decides.
        cableDragSource = liftedCableSource = sources.getFirst();
        liftedCableDestination = input;
    }
    else if (sources.isEmpty())
    {
        pendingInputJack = input;
    }
    else
    {
        juce::PopupMenu menuOfSources;
        const auto arrow = juce::String::fromUTF8 (" \xe2\x86\x92 input");
        // IDs start at 1 because a popup menu reports 0 when it is dismissed.
        for (const int source : sources)
            menuOfSources.addItem (source + 1, cableSourceNames[source] + arrow);
        showPopupMenu (menuOfSources, [this, input] (int id) { cableSourceMenuHandler (input, id); });
    }
    repaint();
}

void HardwareEditor::cableSourceMenuHandler (int input, int itemId)
{
    // Item IDs are source nodes + 1; no other ID names a cable.
    if (itemId < 1 || itemId > inputNode + 1)
        return;

    // The chosen cable is carried with no button held until the next press.
    cableDragSource = liftedCableSource = itemId - 1;
    liftedCableDestination = input;
    repaint();
}

void HardwareEditor::cableRelease (juce::Point<float> p)
{
    auto mask = currentCableMask();

    // A cable begun at an empty input can only end on an output. Released elsewhere it vanishes
    // without a notice, as the rule is not even asked.
    if (pendingInputJack >= 0)
    {
        if (const int source = jackAt (p, true, panel::jackPressRadius); source >= 0)
            applyCableRule (mask, source, pendingInputJack);
        pendingInputJack = -1;
        repaint();
        return;
    }

    const int source = cableDragSource;
    const int input = jackAt (p, false, panel::jackPressRadius);
    const int output = jackAt (p, true, panel::jackPressRadius);

    if (carriesLiftedCable())
    {
        // Cleared before any rule check, so the old route cannot count towards a loop. With 0 to 1
        // lifted and dropped on output 3, row 0 loses bit 1 and row 3 gains it.
        mask[liftedCableSource] = static_cast<uint8_t> (mask[liftedCableSource] & ~bit (liftedCableDestination));
        if (input >= 0)
            applyCableRule (mask, source, input); // moved to that input, or back to its own
        else if (output >= 0)
            applyCableRule (mask, output, liftedCableDestination); // same input, new source
        else if (p.getDistanceFrom (mouseDownPosition) > panel::cablePullOutDistance)
            writeCableMask (mask); // pulled out
    }
    else if (input >= 0)
    {
        if (mask.hasCable (source, input))
        {
            // Dragging an existing route again unplugs it.
            mask[source] = static_cast<uint8_t> (mask[source] & ~bit (input));
            writeCableMask (mask);
        }
        else
        {
            applyCableRule (mask, source, input);
        }
    }

    dropCarriedCable();
    repaint();
}

void HardwareEditor::showJackMenu (int node, bool isOutput)
{
    juce::PopupMenu jackMenu;
    jackMenu.addItem (clearAllCablesItem, "Clear all cables");
    // Node and side are captured by value, because the choice may arrive after this method has
    // returned.
    showPopupMenu (jackMenu, [this, node, isOutput] (int id) { jackMenuHandler (node, isOutput, id); });
}

void HardwareEditor::jackMenuHandler (int node, bool isOutput, int itemId)
{
    if (itemId != clearAllCablesItem)
        return;

    // Only removes cables, which cannot close a loop, so the result is written without the rule
    // check.
    auto mask = currentCableMask();
    if (isOutput && node >= 0 && node <= inputNode)
        mask[node] = 0; // every cable leaving the node
    else if (! isOutput && node >= 0 && node <= outputBit)
        for (int source = 0; source < 8; ++source)
            mask[source] = static_cast<uint8_t> (mask[source] & ~bit (node)); // every cable entering it
    writeCableMask (mask);
    dropCarriedCable();
    repaint();
}

void HardwareEditor::clearPatching()
{
    writeCableMask (CableMask {});
    // Must follow writeCableMask, which sets the label to "Custom Patch".
    presetLabel = "Empty Patch";
    dropCarriedCable();
    repaint();
}

//==============================================================================
namespace
{
const juce::Colour looseCableShadow { 0x73000000 };
const juce::Colour looseCableBody { 0xffb48e5f };
const juce::Colour looseCableHighlight { 0xffe7d4a8 };
} // namespace

const juce::Image& HardwareEditor::cableImage (int source, int destination)
{
    // Source 0 to destination 3 gives "cable03_png".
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
    // A carried cable forces the redraw even for parallel routing, since the art would still show
    // a lifted cable in its jack.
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

// The fixed end is the output jack, or the input jack when the cable was begun there; the other
// end is the pointer.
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

    // Drawn widest first, each over the last: the 10 wide body leaves 2.5 of shadow on either
    // side, and the highlight runs down the middle.
    const std::pair<float, juce::Colour> strokes[3] = { { 15.0f, looseCableShadow },
                                                        { 10.0f, looseCableBody },
                                                        { 2.0f, looseCableHighlight } };
    for (const auto& [thickness, colour] : strokes)
    {
        g.setColour (colour);
        g.strokePath (cable, juce::PathStrokeType (thickness));
    }
}

// Compares cables rather than patch numbers, so a custom patch wired like the parallel one gets
// the parallel caption.
juce::String HardwareEditor::routingCaption() const
{
    const auto mask = currentCableMask();
    if (sameCableMask (mask, CableMask {}))
        return "NO CABLES";
    if (sameCableMask (mask, parallelCableMask()))
        return "PARALLEL ROUTING";
    if (sameCableMask (mask, serialCableMask()))
        return "SERIAL ROUTING";
    return "CUSTOM ROUTING"; // the "All six serial" patch too: it is not the serial mask
}

void HardwareEditor::drawRoutingCaption (juce::Graphics& g)
{
    drawLayoutText (g, "INIT / NORMAL ROUTING", routingCaption(), palette::inkLight, 0.0f, -3.88f, 3.5f);
}

juce::Point<float> HardwareEditor::jackPosition (int node, bool isOutput) noexcept
{
    // An unknown node yields the origin, which is not a jack position to rely on, so callers pass
    // checked nodes.
    if (node < 0 || node >= panel::routingNodeCount)
        return {};
    return { panel::jackX (node), panel::jackY (isOutput) };
}

// Returns the first node whose centre is closer than the radius, not the nearest one; if circles
// overlap, the lower node wins. The result is -1 when none matches.
int HardwareEditor::jackAt (juce::Point<float> designPoint, bool isOutput, float radius) noexcept
{
    for (int node = 0; node < panel::routingNodeCount; ++node)
    {
        // The output node has no output jack and the input node no input jack, so neither can be
        // hit on that side.
        if ((isOutput && node == outputBit) || (! isOutput && node == inputNode))
            continue;
        const auto centre = jackPosition (node, isOutput);
        if (std::hypot (designPoint.x - centre.x, designPoint.y - centre.y) < radius)
            return node;
    }
    return -1;
}
