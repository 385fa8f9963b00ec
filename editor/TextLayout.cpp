/*
 * Turns the embedded layout JSON into label records, passing over elements it cannot use instead
 * of failing. Anchor and text size keep the numbers of the JSON, while the bounds corners go
 * through the panel geometry into design pixels.
 */
#include "editor/TextLayout.h"

#include "editor/PanelGeometry.h"

namespace
{
float toFloat (const juce::var& value) { return static_cast<float> (static_cast<double> (value)); }

float boundsElement (const juce::Array<juce::var>& bounds, int index)
{
    // A short bounds array reads as if padded with zeros: [3, 5] gives 3, 5, 0, 0.
    return index < bounds.size() ? toFloat (bounds.getReference (index)) : 0.0f;
}
} // namespace

void appendLayoutLabels (const char* data, int sizeInBytes, std::vector<LayoutLabel>& labels)
{
    juce::String text;

    if (data != nullptr && sizeInBytes > 0)
        text = juce::String::fromUTF8 (data, sizeInBytes);

    const auto parsed = juce::JSON::parse (text);

    if (! parsed.isArray())
        return;

    for (const auto& element : *parsed.getArray())
    {
        auto* object = element.getDynamicObject();

        if (object == nullptr)
            continue;

        const auto& boundsValue = object->getProperty ("bounds");

        if (! boundsValue.isArray())
            continue;

        const auto& bounds = *boundsValue.getArray();
        const float b0 = boundsElement (bounds, 0);
        const float b1 = boundsElement (bounds, 1);
        const float b2 = boundsElement (bounds, 2);
        const float b3 = boundsElement (bounds, 3);

        const float x0 = panel::sceneToDesignX (b0);
        const float x2 = panel::sceneToDesignX (b2);
        const float y1 = panel::sceneToDesignY (b1);
        const float y3 = panel::sceneToDesignY (b3);

        LayoutLabel label;
        label.text = object->getProperty ("text").toString();
        label.x = toFloat (object->getProperty ("x"));
        label.y = toFloat (object->getProperty ("y"));
        label.size = toFloat (object->getProperty ("size"));
        // The corners may come in either order, so the smaller coordinate is the start and the
        // absolute difference the extent, which never goes negative: 30 and 10 give start 10,
        // extent 20.
        label.bounds = { juce::jmin (x0, x2), juce::jmin (y1, y3), std::abs (x0 - x2), std::abs (y3 - y1) };

        labels.push_back (label);
    }
}
