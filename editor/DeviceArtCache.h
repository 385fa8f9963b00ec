#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

/** Copies of the panel's art resampled once to the device pixels of the editor's current
    transform. Drawing a copy through a clip gives the pixels that resampling the source there
    gives, for the cost of copying them: painting resamples an image only when the editor's size
    changes or the image's content does (a dial turned to another frame). */
class DeviceArtCache
{
public:
    /** Forgets every copy when the design-to-device transform is not the one they were made for. */
    void useTransform (const juce::AffineTransform& designToDevice);

    /** Draws source, placed with its top-left corner at designOrigin, inside designClip, on g,
        whose transform must be the one given to useTransform. The copy is kept under key, the address
        of the object that holds the art, and made again when variant differs from the one it was
        made for. */
    void draw (juce::Graphics& g, const void* key, int variant, const juce::Image& source,
               juce::Point<int> designOrigin, juce::Rectangle<int> designClip);

    /** Number of copies held. */
    size_t size() const noexcept { return copies.size(); }

private:
    struct Copy
    {
        int variant = 0;
        juce::Image pixels;              // device pixels, premultiplied, transparent outside the art
        juce::Point<int> devicePosition; // where pixels' top-left corner lies on the device
    };

    Copy makeCopy (int variant, const juce::Image& source, juce::Point<int> designOrigin) const;
    juce::Rectangle<int> deviceArea (juce::Rectangle<int> designArea) const;

    juce::AffineTransform transform;
    bool integerTranslation = true; // then drawing the source is already a copy
    std::map<const void*, Copy> copies;
};
