/*
 * Damages one valid saved state in random but repeatable ways and checks that the processor either
 * takes the result whole or stays exactly as it was. The mutator derives a block, a predicate
 * written apart from the processor judges it, and the restore must agree. After acceptance the
 * parameters and the program are checked against their ranges; after a refusal the snapshot and
 * the written state must equal those taken beforehand. One processor serves the whole run, so an
 * attempt starts from what the last accepted block left, and the copies for comparison have to be
 * taken before the restore.
 */
#include "helpers/ProcessorTestSupport.h"
#include "processor/FactoryPrograms.h"
#include "processor/MireluneProcessor.h"
#include "processor/StateBlockRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace
{
using Result = MireluneProcessor::StateResult;

// The random draws come from one generator in call order, so a seed fixes the whole sequence of
// blocks. Adding, removing or reordering a draw changes the blocks that follow, and standard
// libraries may map the same generator output to different picks.
class BlockMutator
{
public:
    explicit BlockMutator (uint32_t seed) : generator (seed) {}

    // The edits run on a copy, so damage does not build up from one call to the next. Within a
    // call they do stack: a later edit can meet a block that an earlier one has emptied or
    // garbled, which is why several helpers test the size or the search result first.
    juce::MemoryBlock mutate (const juce::MemoryBlock& valid)
    {
        juce::MemoryBlock block (valid);
        const int steps = pick (1, 3);
        for (int s = 0; s < steps; ++s)
        {
            // Half of the eight equally likely cases go through editText, which rebuilds the
            // framing, so those blocks test the rules on content rather than on the header.
            switch (pick (0, 7))
            {
                case 0:
                    flipBytes (block);
                    break;
                case 1:
                    truncate (block);
                    break;
                case 2:
                    editLength (block);
                    break;
                case 3:
                    editText (block, &BlockMutator::changeValue);
                    break;
                case 4:
                    editText (block, &BlockMutator::changeId);
                    break;
                case 5:
                    editText (block, &BlockMutator::changeTagOrSchema);
                    break;
                case 6:
                    editText (block, &BlockMutator::removeChild);
                    break;
                default:
                    appendGarbage (block);
                    break;
            }
        }
        return block;
    }

private:
    std::mt19937 generator;

    int pick (int low, int high) { return std::uniform_int_distribution<int> (low, high) (generator); }

    template <typename T>
    const T& pickFrom (std::initializer_list<T> choices)
    {
        // The list must not be empty, as the upper bound would drop to -1. The reference points
        // into the caller's temporary list, so it has to be copied or used within the same
        // expression.
        return *(choices.begin() + pick (0, static_cast<int> (choices.size()) - 1));
    }

    void flipBytes (juce::MemoryBlock& block)
    {
        if (block.getSize() == 0)
            return;
        for (int n = pick (1, 4); n > 0; --n)
            block[pick (0, static_cast<int> (block.getSize()) - 1)] = static_cast<char> (pick (0, 255));
    }

    void truncate (juce::MemoryBlock& block)
    {
        block.setSize (static_cast<size_t> (pick (0, static_cast<int> (block.getSize()))));
    }

    void editLength (juce::MemoryBlock& block)
    {
        if (block.getSize() < 8)
            return;
        const auto size = static_cast<int64_t> (block.getSize());
        // With 8 header bytes and a terminator, size - 9 is the true text length: a block of 109
        // bytes holds 100. The choices next to it are off by one, and the large ones lie around
        // the sign change of a 32-bit integer.
        const int64_t length = pickFrom<int64_t> ({ 0, 1, size - 9, size - 10, size - 8, size, 0x7FFFFFFF, 0x80000000LL,
                                                    0xFFFFFFFFLL, static_cast<int64_t> (generator()) });
        const auto word = static_cast<uint32_t> (length);
        for (int b = 0; b < 4; ++b)
            block[4 + b] = static_cast<char> (word >> (8 * b) & 0xff);
    }

    void appendGarbage (juce::MemoryBlock& block)
    {
        for (int n = pick (1, 16); n > 0; --n)
        {
            const char c = static_cast<char> (pick (0, 255));
            block.append (&c, 1);
        }
    }

    // Text edits replace the text and rewrite the length word for it.
    void editText (juce::MemoryBlock& block, void (BlockMutator::*edit) (std::string&))
    {
        if (block.getSize() < 9)
            return;
        // The text is taken by block size, not by the length word, so a text edit undoes an
        // earlier editLength. The last byte counts as the terminator even after a cut: 50 bytes
        // left give 41 of text.
        std::string text (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
        (this->*edit) (text);
        block = makeStateBlock (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    }

    // Start of a random occurrence of a pattern, or npos.
    size_t randomOccurrence (const std::string& text, const std::string& pattern)
    {
        std::vector<size_t> positions;
        for (auto p = text.find (pattern); p != std::string::npos; p = text.find (pattern, p + 1))
            positions.push_back (p);
        if (positions.empty())
            return std::string::npos;
        return positions[static_cast<size_t> (pick (0, static_cast<int> (positions.size()) - 1))];
    }

    void replaceQuoted (std::string& text, const std::string& attribute, const std::string& replacement)
    {
        const auto start = randomOccurrence (text, attribute + "=\"");
        if (start == std::string::npos)
            return;
        // The 2 skips the equals sign and the opening quote. The attribute " id" is passed with
        // its leading space, so the match starts at that space and the value 5 characters later.
        const auto valueStart = start + attribute.size() + 2;
        const auto valueEnd = text.find ('"', valueStart);
        if (valueEnd != std::string::npos)
            text.replace (valueStart, valueEnd - valueStart, replacement);
    }

    void changeValue (std::string& text)
    {
        // 1e39 is finite as a double but too large for a float, and 1e-45 is at the very bottom of
        // the float range. Both strings are drawn before one is chosen; one time in three it is
        // the random one.
        const std::string fixed =
            pickFrom<std::string> ({ "nan", "inf", "-inf", "1e39", "-1e39", "-1", "100.5", "0", "1", "255", "256",
                                     "8.001", "0.299", "abc", "", "  7", "1e-45" });
        const std::string randomValue =
            std::to_string (std::uniform_real_distribution<double> (-30000.0, 30000.0) (generator));
        replaceQuoted (text, "value", pick (0, 2) == 0 ? randomValue : fixed);
    }

    void changeId (std::string& text)
    {
        // An id that another child already has makes a duplicate and leaves the old id absent;
        // rulesAccept refuses neither.
        replaceQuoted (text, " id",
                       pickFrom<std::string> ({ "nonsense", "MIX", "", "mix", "decay", "edge3", "doubleLeftMs",
                                                "filterHP", "delay1Ms", "shortTone", "level0 " }));
    }

    void changeTagOrSchema (std::string& text)
    {
        switch (pick (0, 4))
        {
            case 0:
            {
                const std::string tag =
                    pickFrom<std::string> ({ "mirelune_state", "OTHER", "PARAM", "MIRELUNE_STATEX" });
                // Both tags get the same new name, so the text stays well formed. MIRELUNE_STATE
                // has 14 characters, and the length minus 14 skips the bracket and the slash
                // before it. The lower-case name still passes, since rulesAccept ignores case in
                // the root tag.
                for (const char* old : { "<MIRELUNE_STATE", "</MIRELUNE_STATE" })
                {
                    const auto p = text.find (old);
                    if (p != std::string::npos)
                        text.replace (p + std::strlen (old) - 14, 14, tag);
                }
                break;
            }
            case 1:
            {
                const auto p = randomOccurrence (text, "<PARAM");
                if (p != std::string::npos)
                    text.replace (p + 1, 5, pickFrom<std::string> ({ "P", "KNOB", "PARAM" }));
                break;
            }
            case 2:
                replaceQuoted (text, "schema", pickFrom<std::string> ({ "0", "1", "2", "3", "-1", "x" }));
                break;
            case 3:
                // The program number plays no part in rulesAccept, so values far out of range
                // reach the restore, and expectEverythingLegal then checks the program that
                // results.
                replaceQuoted (text, "program", pickFrom<std::string> ({ "-5", "0", "22", "23", "99999" }));
                break;
            default:
                replaceQuoted (text, pickFrom<std::string> ({ "filterModern", "delay1Modern", "delay2Modern" }),
                               pickFrom<std::string> ({ "0", "1", "yes", "" }));
                break;
        }
    }

    void removeChild (std::string& text)
    {
        const auto start = randomOccurrence (text, "<PARAM");
        if (start == std::string::npos)
            return;
        const auto end = text.find ("/>", start);
        if (end != std::string::npos)
            text.erase (start, end + 2 - start);
    }
};

// An element that repeats an attribute name.
bool repeatsAnAttribute (const juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        for (int j = i + 1; j < element.getNumAttributes(); ++j)
            if (element.getAttributeName (i) == element.getAttributeName (j))
                return true;
    return false;
}

// An independent reading of the acceptance rules, built on JUCE's own block reader. The rules on
// the text before it is parsed are the reader's own function, which has its own cases.
bool rulesAccept (MireluneProcessor& processor, const juce::MemoryBlock& block)
{
    if (! stateBlockText (block.getData(), static_cast<int> (block.getSize())).has_value())
        return false;

    // Padding keeps the reader's decoding of a cut multi-byte sequence inside the buffer.
    juce::MemoryBlock padded (block);
    padded.append ("\0\0\0\0", 4);
    // The original size is passed, so the padding lies in memory behind the block but is not
    // counted as part of it.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (padded.getData(), static_cast<int> (block.getSize()));
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("MIRELUNE_STATE"))
        return false;

    const int schema = xml->getIntAttribute ("schema", 0);
    if ((schema != 1 && schema != 2) || repeatsAnAttribute (*xml))
        return false;

    for (auto* child : xml->getChildIterator())
    {
        if (child->isTextElement())
            continue;
        if (child->getNumChildElements() > 0 || repeatsAnAttribute (*child))
            return false;
        auto* parameter = processor.parameters.getParameter (child->getStringAttribute ("id"));
        if (parameter == nullptr)
            return false;
        // A missing value reads as 0 and is then judged by the range like a written one.
        const double value = child->getDoubleAttribute ("value", 0.0);
        // This test comes before the cast, because a double beyond the float range has no defined
        // float value.
        if (! std::isfinite (value) || std::abs (value) > 1.0e30)
            return false;
        const auto valueAsFloat = static_cast<float> (value);
        const auto& range = parameter->getNormalisableRange();
        // The comparison is made in float: 100.000001 rounds to 100 and passes a range that ends
        // at 100.
        if (valueAsFloat < range.start || valueAsFloat > range.end)
            return false;
    }
    return true;
}

void expectEverythingLegal (MireluneProcessor& processor, int attempt)
{
    for (int i = 0; i < processor.getParameters().size(); ++i)
    {
        auto& parameter = parameterAt (processor, i);
        const float value = plainValue (processor, parameter.paramID);
        const auto& range = parameter.getNormalisableRange();
        EXPECT_TRUE (std::isfinite (value) && value >= range.start && value <= range.end)
            << "attempt " << attempt << ": " << parameter.paramID << " = " << value;
    }
    EXPECT_GE (processor.getCurrentProgram(), 0) << attempt;
    EXPECT_LT (processor.getCurrentProgram(), factoryProgramCount) << attempt;
    EXPECT_FALSE (processor.restoringState.load()) << attempt;
}
} // namespace

TEST (StateFuzz, MutatedBlocksAreTakenWholeOrNotAtAll)
{
    constexpr int attempts = 3000;

    MireluneProcessor source;
    source.setCurrentProgram (7);
    source.delay2Modern = false;
    const auto valid = writeState (source);

    BlockMutator mutator (0x5eed1234u);
    MireluneProcessor processor;
    int accepted = 0;

    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        const auto block = mutator.mutate (valid);
        const auto before = takeSnapshot (processor);
        const auto stateBefore = writeState (processor);

        const bool shouldAccept = rulesAccept (processor, block);
        const bool wasAccepted = restore (processor, block) == Result::accepted;
        ASSERT_EQ (wasAccepted, shouldAccept) << "attempt " << attempt;

        if (wasAccepted)
        {
            ++accepted;
            expectEverythingLegal (processor, attempt);
        }
        else
        {
            ASSERT_TRUE (takeSnapshot (processor) == before) << "attempt " << attempt;
            ASSERT_TRUE (writeState (processor) == stateBefore) << "attempt " << attempt;
        }

        // Now and then start again from a known good state, so both paths keep being exercised.
        if (attempt % 97 == 0)
        {
            ASSERT_EQ (restore (processor, valid), Result::accepted);
        }
    }

    // Both outcomes must have occurred for the test to mean anything.
    RecordProperty ("accepted", accepted);
    // With 3000 attempts, the accepted count must lie between 151 and 2849.
    EXPECT_GT (accepted, attempts / 20);
    EXPECT_LT (accepted, attempts - attempts / 20);
}
