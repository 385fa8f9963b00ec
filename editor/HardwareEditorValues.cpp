/*
 * Turns current parameter values into the texts, lamps and digits drawn over the panel art.
 * drawModuleValues runs the pass: it takes one list of legends from valueLegends and draws it in
 * stretches, with the selector rows and decay digits in between. The stretches are cut by fixed
 * counts, so the order of the list and the counts have to change together. For lamps and digits,
 * one method decides what differs from the art and a second one draws it.
 */
#include "editor/HardwareEditor.h"

#include "editor/PanelGeometry.h"
#include "editor/PanelPalette.h"

#include <cmath>

// Everything on the module panels that shows a parameter's live value: the value legends, the
// selector lamps and the reverb decay digits. The art shows a reference state (2300 in the digit
// window, one lamp per selector row), so lamps and digits are redrawn only where they differ.

using namespace panel;

namespace
{
const juce::Colour lightGrey { 0xffdadbd0 };
const juce::Colour driveOrange { 0xffffb58e };
const juce::Colour environmentCyan { 0xffb9e5eb };

// Indexed by the division parameter's value, so the order matters; the length has to match the
// count passed to clampedIndex.
const char* const noteDivisions[7] = { "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1" };
const int slopeSteepness[3] = { 12, 24, 48 };
const char* const environmentNames[3] = { "MIREL ROOM", "MIREL HALL", "MIREL PLATE" };

// In seconds: the 2300 ms that the art's digit window shows.
constexpr float artDecaySeconds = 2.3f;
constexpr float artDecayTolerance = 0.0001f;

// How many legends valueLegends gives for each stretch of the drawing order.
constexpr int legendsPerDelay = 3;      // time, feedback, tone
constexpr int legendsBeforeDigits = 11; // drive, spread, four of the filter, five of the reverb
constexpr int doublerLegends = 2;       // left and right voice
constexpr int bottomLegends = 3;        // input, mix, output

// Cuts the fraction off rather than rounding: 29.9 gives "29" and -0.5 gives "0".
juce::String wholeNumber (float value) { return juce::String (static_cast<int> (value)); }

// Keeps a table lookup in bounds whatever the parameter holds: with a count of 7, a value of 9
// gives 6 and -1 gives 0.
int clampedIndex (float value, int count) { return juce::jlimit (0, count - 1, static_cast<int> (value)); }

/** Decay in whole milliseconds, halves away from zero. */
int decayMilliseconds (float seconds) { return static_cast<int> (std::round (seconds * 1000.0f)); }
} // namespace

// The delay is numbered from 1, as in the parameter IDs. In sync mode a division value of 3 reads
// "1/8"; otherwise 375.8 reads "375 ms".
juce::String HardwareEditor::delayTimeLegend (int delay) const
{
    const auto prefix = "delay" + juce::String (delay);
    if (rawParameterValue (prefix + "Mode") > 0.5f)
        return noteDivisions[clampedIndex (rawParameterValue (prefix + "Division"), 7)];
    return wholeNumber (rawParameterValue (prefix + "Ms")) + " ms";
}

// Builds 22 legends in drawing order: three for each delay, eleven up to the decay digits, two for
// the doubler and three for the bottom row. An entry added or moved here shifts all later ones
// into other stretches unless the legend counts follow. In each entry the first string is a fixed
// size label and the second the live text.
std::vector<HardwareEditor::ValueLegend> HardwareEditor::valueLegends() const
{
    const auto value = [this] (const char* id) { return rawParameterValue (id); };
    const auto withUnit = [&value] (const char* id, const char* unit) { return wholeNumber (value (id)) + unit; };

    std::vector<ValueLegend> legends;
    for (int n = 1; n <= 2; ++n)
    {
        // The scene table counts from 0, while the parameter IDs count from 1.
        const float t = delayCentreScene[n - 1];
        const auto prefix = "delay" + juce::String (n);
        legends.push_back ({ n == 1 ? "1/8" : "1/4", delayTimeLegend (n), palette::inkDark, t, 1.44f, 1.5f });
        legends.push_back ({ "25", wholeNumber (rawParameterValue (prefix + "Feedback")), palette::inkDark, t - 0.47f,
                             -0.48f, 0.65f });
        legends.push_back (
            { "50", wholeNumber (rawParameterValue (prefix + "Tone")), palette::inkDark, t + 0.47f, -0.48f, 0.65f });
    }

    legends.push_back ({ "80", wholeNumber (value ("drive")), driveOrange, -3.57f, 0.73f, 0.8f });
    legends.push_back ({ "80", wholeNumber (value ("spread")), lightGrey, 5.95f, -0.34f, 0.8f });

    legends.push_back ({ "250 Hz", withUnit ("filterHP", " Hz"), palette::inkDark, -6.42f, 0.42f, 0.85f });
    legends.push_back ({ "6000 Hz", withUnit ("filterLP", " Hz"), palette::inkDark, -5.48f, 0.42f, 0.85f });
    const auto slope = [&value] (const char* id)
    { return juce::String (slopeSteepness[clampedIndex (value (id), 3)]) + " dB"; };
    legends.push_back ({ "24 dB", slope ("filterHPSlope"), palette::inkDark, -6.42f, 0.06f, 0.6f });
    legends.push_back ({ "24 dB", slope ("filterLPSlope"), palette::inkDark, -5.48f, 0.06f, 0.6f });

    legends.push_back ({ "0 ms", withUnit ("predelay", " ms"), lightGrey, 3.1f, 0.37f, 1.5f });
    // Decay is held in seconds and rounded, unlike the other values: 2.2996 reads 2300 ms, where
    // cutting off would give 2299. The digit window uses the same conversion, so both show the
    // same number.
    legends.push_back (
        { "2300 ms", juce::String (decayMilliseconds (value ("decay"))) + " ms", lightGrey, 4.04f, 0.37f, 1.5f });
    legends.push_back ({ "64 Hz", withUnit ("hpf", " Hz"), lightGrey, 3.1f, -0.49f, 1.5f });
    legends.push_back ({ "14202 Hz", withUnit ("lpf", " Hz"), lightGrey, 4.04f, -0.49f, 1.5f });
    legends.push_back (
        { "MIREL PLATE", environmentNames[clampedIndex (value ("verbMode"), 3)], environmentCyan, 3.57f, 1.72f, 1.7f });

    legends.push_back ({ "23 ms", withUnit ("doubleLeftMs", " ms"), lightGrey, 5.48f, 2.28f, 0.8f });
    legends.push_back ({ "28 ms", withUnit ("doubleRightMs", " ms"), lightGrey, 6.42f, 2.28f, 0.8f });

    legends.push_back ({ "0 dB", withUnit ("input", " dB"), lightGrey, 2.55f, -5.25f, 0.85f });
    legends.push_back ({ "50", wholeNumber (value ("mix")), lightGrey, 4.6f, -5.25f, 0.85f });
    legends.push_back ({ "0 dB", withUnit ("output", " dB"), lightGrey, 6.65f, -5.25f, 0.85f });
    return legends;
}

// Gives the slot to light in a row, or -1 if the stereo mode matches none. A row that is not
// tested for by name is taken to be the doubler's.
int HardwareEditor::selectedSlot (int rowIndex) const
{
    for (int delay = 0; delay < 2; ++delay)
    {
        const auto prefix = "delay" + juce::String (delay + 1);
        if (rowIndex == delayTimingRow (delay))
            return rawParameterValue (prefix + "Mode") > 0.5f ? 0 : 1; // Sync, Time
        if (rowIndex == delayFeelRow (delay))
            return static_cast<int> (rawParameterValue (prefix + "Feel"));
        if (rowIndex == delayStereoRow (delay))
        {
            const int spatial = static_cast<int> (rawParameterValue (prefix + "Spatial"));
            // The slots are not in the order of the parameter's values, so the table is searched
            // for the slot that stands for the current mode.
            for (int slot = 0; slot < 3; ++slot)
                if (stereoModeOfSlot[slot] == spatial)
                    return slot;
            return -1;
        }
    }

    if (rowIndex == distortionCharacterRow)
        return static_cast<int> (rawParameterValue ("driveMode"));
    // Clamped like the environment legend, so that lamp and name always agree.
    if (rowIndex == reverbEnvironmentRow)
        return clampedIndex (rawParameterValue ("verbMode"), 3);
    return static_cast<int> (rawParameterValue ("doubleMode"));
}

// With the art's lamp in slot 1 and slot 2 selected, slot 0 stays untouched, slot 1 is covered and
// slot 2 is lit. With slot 1 selected, the whole row is left alone.
HardwareEditor::SlotDrawing HardwareEditor::selectorSlotDrawing (int rowIndex, int slot, int selected) noexcept
{
    const int artSlot = selectorRows[rowIndex].artSlot;
    const bool isSelected = slot == selected;

    // A row without an art slot (the stereo modes) covers every slot; the others touch a slot only
    // where its state differs from the art.
    if (artSlot >= 0 && isSelected == (slot == artSlot))
        return SlotDrawing::untouched;
    return isSelected ? SlotDrawing::lit : SlotDrawing::covered;
}

// An empty string means that nothing needs drawing. Otherwise the zero padding gives every cell a
// character to read: with four cells, 0.85 s becomes "0850".
juce::String HardwareEditor::decayDigits() const
{
    const float decay = rawParameterValue ("decay");
    if (std::abs (decay - artDecaySeconds) <= artDecayTolerance)
        return {}; // the art already reads 2300
    return juce::String (decayMilliseconds (decay)).paddedLeft ('0', digitCellCount);
}

void HardwareEditor::drawSelectorSlot (juce::Graphics& g, int rowIndex, int slot, int selected)
{
    const auto drawing = selectorSlotDrawing (rowIndex, slot, selected);
    if (drawing == SlotDrawing::untouched)
        return;

    const auto& row = selectorRows[rowIndex];
    const auto cover = selectorSlotCover (row, slot);
    // Both remaining cases need the cover, which removes the art's own state; a lit slot then gets
    // its lamp on top, so the order matters.
    drawUnderlay (g, { cover.x, cover.y, cover.w, cover.h });
    if (drawing == SlotDrawing::covered)
        return;

    const auto lamp = selectorLamp (row, slot);
    g.setColour (palette::lampAmber);
    g.fillRoundedRectangle ({ lamp.x, lamp.y, lamp.w, lamp.h }, selectorLampCorner);
}

void HardwareEditor::drawSelectorRow (juce::Graphics& g, int rowIndex)
{
    // Read once for the whole row: if the parameter changed between two slots, a fresh read could
    // light two lamps or none.
    const int selected = selectedSlot (rowIndex);
    for (int slot = 0; slot < selectorRows[rowIndex].slotCount; ++slot)
        drawSelectorSlot (g, rowIndex, slot, selected);
}

void HardwareEditor::drawDecayDigits (juce::Graphics& g)
{
    const auto digits = decayDigits();
    if (digits.isEmpty())
        return;

    // The whole window is cleared first, since the art's 2300 would otherwise show behind the new
    // digits.
    drawUnderlay (g, { digitWindow.x, digitWindow.y, digitWindow.w, digitWindow.h });
    for (int cell = 0; cell < digitCellCount; ++cell)
    {
        const int digit = digits[cell] - '0';
        // Any other character, such as a minus sign, has no image and leaves its cell blank.
        if (digit >= 0 && digit <= 9)
            drawImageInside (g, digitImages[digit], { 0, digitStripTop },
                             { digitCellLeft[cell], digitCellTop, digitCellWidth, digitCellHeight });
    }
}

void HardwareEditor::drawModuleValues (juce::Graphics& g)
{
    const auto legends = valueLegends();
    // Shared by all drawLegends calls, each of which carries on where the last one stopped.
    auto next = legends.begin();
    const auto drawLegends = [&] (int count)
    {
        for (int i = 0; i < count && next != legends.end(); ++i, ++next)
            drawLayoutText (g, next->sizeLabel, next->text, next->colour, next->x, next->y, next->width);
    };

    for (int delay = 0; delay < 2; ++delay)
    {
        drawLegends (legendsPerDelay);
        drawSelectorRow (g, delayTimingRow (delay));
        drawSelectorRow (g, delayFeelRow (delay));
        drawSelectorRow (g, delayStereoRow (delay));
    }

    drawLegends (legendsBeforeDigits);
    drawDecayDigits (g);
    drawLegends (doublerLegends);

    // The three character rows, slot by slot.
    const int rows[3] = { distortionCharacterRow, reverbEnvironmentRow, doublingCharacterRow };
    // Taken before the loops, so that each row keeps one selection for all its slots. The loops
    // count on three slots in each of these rows.
    const int selected[3] = { selectedSlot (rows[0]), selectedSlot (rows[1]), selectedSlot (rows[2]) };
    for (int slot = 0; slot < 3; ++slot)
        for (int r = 0; r < 3; ++r)
            drawSelectorSlot (g, rows[r], slot, selected[r]);

    drawLegends (bottomLegends);
}
