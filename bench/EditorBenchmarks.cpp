// Speed of one full paint of the editor into an image, at the size it opens with and at the
// design size, with every module on, both meters high and a notice shown.
#include "editor/HardwareEditor.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace
{
void setPlain (MireluneProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// One busy editor per size, built once: Google Benchmark calls a benchmark several times, and
// decoding the dial strips on the first paint is not what a repaint costs. The editor is opaque,
// so its window's backing image on Linux has no alpha channel: the benchmark paints into one too.
struct PaintScene
{
    explicit PaintScene (int width, int height) : image (juce::Image::RGB, width, height, true)
    {
        for (int i = 0; i < 6; ++i)
            setPlain (processor, "on" + juce::String (i), 1.0f);

        editor = std::make_unique<HardwareEditor> (processor);
        editor->setSize (width, height);
        processor.inputPeak = 0.8f;
        processor.outputPeak = 0.9f;
        editor->timerCallback();
        editor->noticeText = "Circular route blocked. Disconnect the return path first.";
        editor->noticeExpiryMs = juce::Time::getMillisecondCounterHiRes() + 1.0e9;
        paint();
    }

    void paint()
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
    }

    MireluneProcessor processor;
    std::unique_ptr<HardwareEditor> editor;
    juce::Image image;
};

std::map<std::pair<int, int>, std::unique_ptr<PaintScene>> scenes;

void BM_EditorPaint (benchmark::State& state)
{
    const std::pair<int, int> size (static_cast<int> (state.range (0)), static_cast<int> (state.range (1)));
    auto& scene = scenes[size];
    if (scene == nullptr)
        scene = std::make_unique<PaintScene> (size.first, size.second);

    for (auto _ : state)
    {
        scene->paint();
        benchmark::DoNotOptimize (scene->image.getPixelAt (size.first / 2, size.second / 2));
    }
}
} // namespace

BENCHMARK (BM_EditorPaint)->Args ({ 1320, 888 })->Args ({ 2200, 1480 })->Unit (benchmark::kMillisecond)->UseRealTime();

int main (int argc, char** argv)
{
    // JUCE's message manager and fonts, for the editor; the scenes go before it does.
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scenes.clear();
    return 0;
}
