/*
 * Paints art through a design-to-device transform without resampling it on each paint.
 * useTransform has to come first: it fixes the transform and drops copies made for another one.
 * draw then blits the source directly when the transform is a shift by whole pixels; otherwise it
 * takes the copy stored under the key, built by makeCopy if needed, and places it on the device
 * grid. deviceArea serves both the copy and the clip, so their positions agree.
 */
#include "editor/DeviceArtCache.h"

#include "engine/ExactCompare.h"

#include <cmath>

namespace
{
bool isWholeNumber (float v) noexcept { return exactlyEqual (v, std::round (v)); }
} // namespace

void DeviceArtCache::useTransform (const juce::AffineTransform& designToDevice)
{
    if (designToDevice == transform)
        return;

    copies.clear();
    transform = designToDevice;
    integerTranslation = designToDevice.isOnlyTranslation() && isWholeNumber (designToDevice.getTranslationX())
                         && isWholeNumber (designToDevice.getTranslationY());
}

juce::Rectangle<int> DeviceArtCache::deviceArea (juce::Rectangle<int> designArea) const
{
    // The extra pixel per side leaves room for resampled edges: 5 to 15 at scale 0.5 is 2.5 to
    // 7.5, rounded out to 2 to 8, then 1 to 9.
    return designArea.toFloat().transformedBy (transform).getSmallestIntegerContainer().expanded (1);
}

void DeviceArtCache::draw (juce::Graphics& g, const void* key, int variant, const juce::Image& source,
                           juce::Point<int> designOrigin, juce::Rectangle<int> designClip)
{
    if (! source.isValid())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (designClip);

    // The renderer's work grows with the image drawn, not with the clip: only the part under the
    // clip is handed over.
    if (integerTranslation)
    {
        const auto part = designClip.translated (-designOrigin.x, -designOrigin.y).getIntersection (source.getBounds());
        if (! part.isEmpty())
            g.drawImageAt (source.getClippedImage (part), designOrigin.x + part.getX(), designOrigin.y + part.getY());
        return;
    }

    // A new key inserts an empty copy, whose invalid image forces makeCopy. Only the variant is
    // compared, so a caller that changes the source or its origin under one key has to change the
    // variant too.
    auto& copy = copies[key];
    if (! copy.pixels.isValid() || copy.variant != variant)
        copy = makeCopy (variant, source, designOrigin);

    const auto part = deviceArea (designClip)
                          .translated (-copy.devicePosition.x, -copy.devicePosition.y)
                          .getIntersection (copy.pixels.getBounds());
    if (part.isEmpty())
        return;

    // Back through the inverse of the context's transform: the copy lands on device pixels 1:1.
    g.drawImageTransformed (copy.pixels.getClippedImage (part),
                            juce::AffineTransform::translation ((copy.devicePosition + part.getPosition()).toFloat())
                                .followedBy (transform.inverted()));
}

DeviceArtCache::Copy DeviceArtCache::makeCopy (int variant, const juce::Image& source,
                                               juce::Point<int> designOrigin) const
{
    const auto area = deviceArea (source.getBounds().translated (designOrigin.x, designOrigin.y));

    Copy copy;
    copy.variant = variant;
    copy.devicePosition = area.getPosition();
    copy.pixels =
        juce::Image (juce::Image::ARGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);

    juce::Graphics g (copy.pixels);
    // The shift comes after the transform, so the area's corner lands on pixel (0, 0) of the copy.
    g.addTransform (transform.translated (static_cast<float> (-area.getX()), static_cast<float> (-area.getY())));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageAt (source, designOrigin.x, designOrigin.y);
    return copy;
}
