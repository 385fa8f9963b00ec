#pragma once

#include <juce_graphics/juce_graphics.h>

/** A font of the panel typeface at a height in design pixels, with the legacy metrics that the
    panel's text sizes were drawn for. One place for the constructor that differs between JUCE
    versions. A null typeface gives JUCE's default font at that height. */
inline juce::Font makePanelFont (const juce::Typeface::Ptr& typeface, float heightPx)
{
#if JUCE_MAJOR_VERSION >= 8
    auto options = typeface != nullptr ? juce::FontOptions (typeface) : juce::FontOptions();
    return juce::Font (options.withMetricsKind (juce::TypefaceMetricsKind::legacy).withHeight (heightPx));
#else
    juce::Font font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    font.setHeight (heightPx);
    return font;
#endif
}

/** JUCE's default typeface at a height in pixels, with a style from juce::Font's flags. */
inline juce::Font makeDefaultFont (float heightPx, int styleFlags)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (heightPx, styleFlags).withMetricsKind (juce::TypefaceMetricsKind::legacy));
#else
    return juce::Font (heightPx, styleFlags);
#endif
}

/** The width of a text in a panel font; JUCE 8 measures through GlyphArrangement instead. */
inline float panelStringWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    return font.getStringWidthFloat (text);
#endif
}
