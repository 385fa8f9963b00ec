/*
 * Turns six filter settings into the picture of the filter pad. filterResponsePath designs a
 * ModernFilter on each call, multiplies the responses of its active stages at a row of frequencies
 * and maps the gains to design pixels; nothing is kept between calls. filterHandleCentre uses the
 * same logarithmic horizontal scale, so a handle lines up with the curve point of its own
 * frequency. drawFilterPad paints the grid first, then the curve, then the handles over both.
 */
#include "editor/FilterResponse.h"

#include "editor/PanelGeometry.h"
#include "engine/ExactCompare.h"
#include "engine/ModernFilter.h"

#include <complex>

namespace
{
// 160 equal steps plus the end point; the divisors of 160 in filterResponsePath depend on this
// count.
constexpr int responsePointCount = 161;
constexpr double responseSampleRate = 48000.0;
// A floor of -120 dB, which keeps the logarithm finite when the response is zero.
constexpr double smallestMagnitude = 1.0e-6;

const juce::Colour gridColour { 0x8069665b };
const juce::Colour curveColour { 0xffed9b61 };
const juce::Colour highPassHandleColour { 0xffe08b6d };
const juce::Colour lowPassHandleColour { 0xff9fc8d6 };

constexpr float curveThickness = 3.0f;
constexpr float gridThickness = 0.5f;

int stagesOfSlope (float slope) noexcept
{
    // Truncates the value and clamps it to a table index from 0 to 2: 1.0 gives 1, 5.0 gives 2.
    return ModernFilter::slopeStageCounts[juce::jlimit (0, 2, static_cast<int> (slope))];
}
} // namespace

FilterPadSettings FilterPadSettings::art() noexcept
{
    return { panel::artFilterHP,
             panel::artFilterLP,
             panel::artFilterHPRes,
             panel::artFilterLPRes,
             static_cast<float> (panel::artFilterHPSlope),
             static_cast<float> (panel::artFilterLPSlope) };
}

bool FilterPadSettings::sameAs (const FilterPadSettings& other) const noexcept
{
    return exactlyEqual (hpHz, other.hpHz) && exactlyEqual (lpHz, other.lpHz)
           && exactlyEqual (hpResonance, other.hpResonance) && exactlyEqual (lpResonance, other.lpResonance)
           && exactlyEqual (hpSlope, other.hpSlope) && exactlyEqual (lpSlope, other.lpSlope);
}

juce::Path filterResponsePath (const FilterPadSettings& settings)
{
    ModernFilter filter;
    filter.design (static_cast<int> (settings.hpSlope), static_cast<int> (settings.lpSlope),
                   static_cast<double> (settings.hpHz), static_cast<double> (settings.lpHz),
                   static_cast<double> (settings.hpResonance), static_cast<double> (settings.lpResonance));

    const int stages[2] = { stagesOfSlope (settings.hpSlope), stagesOfSlope (settings.lpSlope) };

    juce::Path curve;
    for (int j = 0; j < responsePointCount; ++j)
    {
        // Equal ratios between points: j = 0 gives 20 Hz, 80 about 632 Hz and 160 gives 20 kHz,
        // still below half the sample rate.
        const double f = 20.0 * std::pow (1000.0, static_cast<double> (j) / 160.0);
        const double w = 2.0 * juce::MathConstants<double>::pi * f / responseSampleRate;
        const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);

        std::complex<double> h (1.0, 0.0);
        for (int section = 0; section < 2; ++section)
            for (int l = 0; l < stages[section]; ++l)
            {
                // High-pass stages start at row 0 and low-pass stages at row 4. A row holds b0,
                // b1, b2, a1, a2, with a0 taken as 1.
                const double* row = filter.coefficients[section * 4 + l];
                h *= (row[0] + row[1] * z1 + row[2] * z2) / (1.0 + row[3] * z1 + row[4] * z2);
            }

        double magnitude = std::abs (h);
        // std::max would pass a NaN through as its first argument, so it is replaced beforehand.
        if (std::isnan (magnitude))
            magnitude = smallestMagnitude;
        const double gain = 20.0 * std::log10 (std::max (magnitude, smallestMagnitude));

        const float x =
            (static_cast<float> (j) * 1.62f / 160.0f - 6.76f + panel::sceneOriginX) * panel::pixelsPerSceneUnit;
        // Subtracted because y grows downwards; the clamp holds extreme gains within the scene
        // limits.
        const float y = panel::designCentreY
                        - juce::jlimit (panel::filterResponseMinScene, panel::filterResponseMaxScene,
                                        panel::filterZeroDbScene + panel::filterSceneYPerDb * static_cast<float> (gain))
                              * panel::pixelsPerSceneUnit;
        if (j == 0)
            curve.startNewSubPath (x, y);
        else
            curve.lineTo (x, y);
    }
    return curve;
}

juce::Point<float> filterHandleCentre (float cornerHz, float resonancePercent) noexcept
{
    // The corner must be above 0. 20 Hz lands at -6.76, 632 Hz at -5.95 and 20 kHz at -5.14, as on
    // the curve.
    const float sceneX = std::log (cornerHz / 20.0f) * 1.62f / std::log (1000.0f) - 6.76f;
    const float sceneY = panel::filterHandleBaseScene + panel::filterHandleScenePerPercent * resonancePercent;
    return { panel::sceneToDesignX (sceneX), panel::sceneToDesignY (sceneY) };
}

void drawFilterPad (juce::Graphics& g, const FilterPadSettings& settings)
{
    g.setColour (gridColour);
    for (const float sceneY : panel::filterGridScene)
    {
        const float y = panel::sceneToDesignY (sceneY);
        g.drawLine (panel::filterAxisLeft, y, panel::filterAxisRight, y, gridThickness);
    }

    g.setColour (curveColour);
    g.strokePath (filterResponsePath (settings), juce::PathStrokeType (curveThickness));

    constexpr float radius = panel::filterHandleDiameter * 0.5f;
    const juce::Point<float> handles[2] = { filterHandleCentre (settings.hpHz, settings.hpResonance),
                                            filterHandleCentre (settings.lpHz, settings.lpResonance) };
    const juce::Colour colours[2] = { highPassHandleColour, lowPassHandleColour };
    for (int i = 0; i < 2; ++i)
    {
        g.setColour (colours[i]);
        g.fillEllipse (handles[i].x - radius, handles[i].y - radius, panel::filterHandleDiameter,
                       panel::filterHandleDiameter);
    }
}
