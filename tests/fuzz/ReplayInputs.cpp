// Runs the fuzz target's checks on given files, or on every file in given folders, without
// libFuzzer. The test suite replays the seeds and the kept cases through it, so the target builds
// and its checks hold in the g++ build as well. A failed check aborts, like under the fuzzer.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

int main (int argc, char** argv)
{
    LLVMFuzzerInitialize (&argc, &argv);

    int replayed = 0;
    for (int i = 1; i < argc; ++i)
    {
        const juce::File path (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
        auto files = path.isDirectory() ? path.findChildFiles (juce::File::findFiles, false, "*.state")
                                        : juce::Array<juce::File> { path };
        files.sort();
        for (const auto& file : files)
        {
            juce::MemoryBlock block;
            if (! file.loadFileAsData (block))
            {
                std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
                return 1;
            }
            LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (block.getData()), block.getSize());
            ++replayed;
        }
    }

    std::printf ("%d inputs replayed, every check held\n", replayed);
    return replayed > 0 ? 0 : 1;
}
