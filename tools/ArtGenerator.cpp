// Renders every image of the panel art into a directory:
//   MireluneArtGenerator <output directory> <resources directory>
// The resources directory holds the typeface and the text layout. Runs headless.

#include "editor/PanelGeometry.h"
#include "editor/TextLayout.h"
#include "engine/CableMask.h"
#include "tools/PanelArt.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <thread>

namespace
{
using namespace panel;

bool writeImage (const juce::Image& image, const juce::File& file, bool asJpeg)
{
    // A JUCE file stream opened on an existing file writes at its end, so an image from an earlier
    // run has to go first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (! stream.openedOk())
        return false;

    if (asJpeg)
    {
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.96f);
        return jpeg.writeImageToStream (image, stream);
    }

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream);
}

// Cuts a full-width band out of an image. The copy moves 4 bytes per pixel without conversion, so
// the source must be ARGB like the strip, and the band must lie inside it.
juce::Image rows (juce::Image source, int top, int height)
{
    juce::Image strip (juce::Image::ARGB, source.getWidth(), height, true);
    const juce::Image::BitmapData from (source, 0, top, source.getWidth(), height, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (strip, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        std::memcpy (to.getLinePointer (y), from.getLinePointer (y), static_cast<size_t> (source.getWidth()) * 4u);

    return strip;
}

/** Runs the jobs on the machine's cores and waits for them. */
void runInParallel (const std::vector<std::function<void()>>& jobs)
{
    std::atomic<size_t> next { 0 };
    // hardware_concurrency may return 0 when the count is unknown; the limits turn that into one
    // thread and hold large machines to eight.
    const auto threadCount = juce::jlimit (1u, 8u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;

    for (unsigned i = 0; i < threadCount; ++i)
        threads.emplace_back (
            [&]
            {
                // The atomic counter gives each index to one thread, whichever is free, so jobs
                // run in no fixed order and must not depend on each other. A thread ends when it
                // draws an index past the last job.
                for (size_t job = next++; job < jobs.size(); job = next++)
                    jobs[job]();
            });

    for (auto& thread : threads)
        thread.join();
}

juce::Image renderCable (const PanelArt& art, int source, int destination)
{
    juce::Image image (juce::Image::ARGB, designWidth, cableStripHeight, true);
    juce::Graphics g (image);
    // Moves panel coordinates up, so that row cableStripTop of the panel becomes row 0 of the
    // strip.
    g.addTransform (juce::AffineTransform::translation (0.0f, static_cast<float> (-cableStripTop)));
    art.paintCable (g, source, destination);
    return image;
}

juce::Image renderDialStrip (const PanelArt& art, const juce::Image& background, const DialSpec& dial)
{
    const int side = dial.frameSide;
    const float cx = sceneToDesignX (dial.x), cy = sceneToDesignY (dial.y);
    const auto [left, top] = dialFrameOrigin (dial.x, dial.y, side);
    // The clipped image shares the background's pixels, so nothing may paint on the background
    // while the strips are rendered.
    const auto square = background.getClippedImage ({ left, top, side, side });

    juce::Image strip (juce::Image::RGB, side * dialFrameCount, side, true);
    juce::Graphics g (strip);

    for (int k = 0; k < dialFrameCount; ++k)
    {
        // Restores the clip after the frame; without it the next frame's clip would be cut down to
        // the overlap with this one, which is empty.
        juce::Graphics::ScopedSaveState state (g);
        const int x = k * side;
        g.reduceClipRegion (x, 0, side, side);
        g.drawImageAt (square, x, 0);
        // Frame 0 shows turn 0 and the last frame turn 1. The frame origin is in whole pixels, so
        // subtracting it keeps the fraction of the dial centre, and the cap sits as it does on the
        // full panel.
        art.paintDialCap (g, dial, static_cast<float> (k) / static_cast<float> (dialFrameCount - 1),
                          { static_cast<float> (x) + cx - static_cast<float> (left), cy - static_cast<float> (top) });
    }

    return strip;
}

int run (const juce::File& outputDir, const juce::File& resourcesDir)
{
    juce::MemoryBlock fontData, layoutData;
    if (! resourcesDir.getChildFile ("Figtree-Regular.ttf").loadFileAsData (fontData)
        || ! resourcesDir.getChildFile ("text-layout.json").loadFileAsData (layoutData))
    {
        std::cerr << "cannot read the typeface or the text layout in " << resourcesDir.getFullPathName() << "\n";
        return 1;
    }

    auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    std::vector<LayoutLabel> labels;
    appendLayoutLabels (static_cast<const char*> (layoutData.getData()), static_cast<int> (layoutData.getSize()),
                        labels);

    if (typeface == nullptr || labels.empty())
    {
        std::cerr << "unusable typeface or text layout\n";
        return 1;
    }

    if (! outputDir.createDirectory())
    {
        std::cerr << "cannot create " << outputDir.getFullPathName() << "\n";
        return 1;
    }

    const PanelArt art (typeface, labels);
    std::vector<std::pair<juce::String, juce::Image>> outputs;

    // The bare panel, then the reference state without dial caps (the dial frames' background).
    const auto underlay = art.renderBare();
    // createCopy is needed because a juce::Image is a handle to shared pixels: painting on a plain
    // copy of the handle would change underlay too.
    auto plain = underlay.createCopy();
    {
        juce::Graphics g (plain);
        art.paintReferenceState (g);
        art.paintPrintedLegends (g);
    }

    // Holds the dial caps but not the cables; the meter, version and digit strips are cut from it
    // or from its copies.
    auto noCables = plain.createCopy();
    {
        juce::Graphics g (noCables);
        art.paintDialCaps (g);
    }

    juce::Image knobs (juce::Image::ARGB, designWidth, designHeight, true);
    {
        juce::Graphics g (knobs);
        art.paintDialCaps (g);
    }

    // Cables and dial strips in parallel: neither draws text.
    std::vector<std::pair<int, int>> cables;
    for (int s = 0; s <= 6; ++s)
        for (int d = 0; d <= 7; ++d)
            if (isPossibleCable (s, d))
                cables.emplace_back (s, d);

    // Sized in advance, so that each job writes its own element and no vector grows while threads
    // run.
    std::vector<juce::Image> cableImages (cables.size());
    std::vector<juce::Image> dialStrips (dialCount);
    std::vector<std::function<void()>> jobs;

    // The index is captured by value, as the loop moves on before the job runs; the rest is
    // captured by reference and outlives runInParallel.
    for (size_t i = 0; i < cables.size(); ++i)
        jobs.push_back ([&, i] { cableImages[i] = renderCable (art, cables[i].first, cables[i].second); });
    for (int i = 0; i < dialCount; ++i)
        jobs.push_back ([&, i] { dialStrips[static_cast<size_t> (i)] = renderDialStrip (art, plain, dials[i]); });

    // Returns after the last job, so the images used below are complete.
    runInParallel (jobs);

    // The reference panel: the cables of the default routing over the bare patch bay, in the
    // order the editor stacks them.
    auto approved = noCables.createCopy();
    {
        juce::Graphics g (approved);
        const auto mask = parallelCableMask();
        for (size_t i = 0; i < cables.size(); ++i)
            if (mask.hasCable (cables[i].first, cables[i].second))
                g.drawImageAt (cableImages[i], 0, cableStripTop);
    }

    // Strips of rows are painted in place on a whole panel and then cut out, so that every pixel
    // comes from the same coordinates as in the reference panel (the panel shows the meters dark).
    auto litPanel = noCables.createCopy();
    {
        juce::Graphics lit (litPanel);
        for (int row = 0; row < 2; ++row)
            for (int segment = 0; segment < meterSegmentCount; ++segment)
                art.paintMeterSegment (lit, row, segment, true);
    }
    auto meterLit = rows (litPanel, meterStripTop, meterStripHeight);
    auto meterDark = rows (noCables, meterStripTop, meterStripHeight);

    outputs.emplace_back ("approved.png", approved);
    outputs.emplace_back ("underlay.png", underlay);
    outputs.emplace_back ("no-cables.png", noCables);
    outputs.emplace_back ("knobs.png", knobs);
    outputs.emplace_back ("meter-lit.png", meterLit);
    outputs.emplace_back ("meter-dark.png", meterDark);
    outputs.emplace_back ("version.png", rows (noCables, versionStripTop, versionStripHeight));

    for (int digit = 0; digit <= 9; ++digit)
    {
        auto digitPanel = noCables.createCopy();
        {
            juce::Graphics g (digitPanel);
            for (int cell = 0; cell < digitCellCount; ++cell)
                art.paintDigitCell (g, cell, digit);
        }
        outputs.emplace_back ("digit-" + juce::String (digit) + ".png",
                              rows (digitPanel, digitStripTop, digitStripHeight));
    }

    for (size_t i = 0; i < cables.size(); ++i)
        outputs.emplace_back (
            "cable-" + juce::String (cables[i].first) + "-" + juce::String (cables[i].second) + ".png", cableImages[i]);

    for (int i = 0; i < dialCount; ++i)
        outputs.emplace_back ("dial-" + juce::String (dials[i].id) + ".jpg", dialStrips[static_cast<size_t> (i)]);

    // Counted by several threads at once, hence atomic. One failed image does not stop the others.
    std::atomic<int> failures { 0 };
    // The rendering jobs are still in the list and would run again.
    jobs.clear();
    for (const auto& output : outputs)
        jobs.push_back (
            [&output, &outputDir, &failures]
            {
                // The extension picks the format: the dial strips go out as JPEG, the rest as PNG.
                if (! writeImage (output.second, outputDir.getChildFile (output.first), output.first.endsWith (".jpg")))
                    ++failures;
            });

    runInParallel (jobs);

    if (failures > 0)
    {
        std::cerr << failures.load() << " images could not be written to " << outputDir.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << outputs.size() << " images to " << outputDir.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // Wrong usage gives exit code 2, a failed run 1.
    if (argc != 3)
    {
        std::cerr << "usage: MireluneArtGenerator <output directory> <resources directory>\n";
        return 2;
    }

    // JUCE has to be set up before fonts and images are used, and stays so until run has returned.
    juce::ScopedJuceInitialiser_GUI juce;
    // getChildFile keeps an absolute path as it is, so both arguments may be absolute or relative
    // to the working directory.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return run (cwd.getChildFile (juce::String::fromUTF8 (argv[1])),
                cwd.getChildFile (juce::String::fromUTF8 (argv[2])));
}
