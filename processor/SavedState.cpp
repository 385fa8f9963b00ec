#include "processor/MireluneProcessor.h"

#include "engine/ExactCompare.h"
#include "processor/FactoryPrograms.h"
#include "processor/LegacyDelayMapping.h"
#include "processor/StateBlockRules.h"

#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace
{
// The tree's type, its children's and its properties. The names are pooled once: making an
// identifier from text looks it up in JUCE's string pool, and the reader compares many.
constexpr int currentSchema = 2;
const char* const stateType = "MIRELUNE_STATE";
const juce::Identifier paramType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };
const juce::Identifier schemaProperty { "schema" };
const juce::Identifier filterModernProperty { "filterModern" };
const juce::Identifier delay1ModernProperty { "delay1Modern" };
const juce::Identifier delay2ModernProperty { "delay2Modern" };
const juce::Identifier programProperty { "program" };

// A double outside the float range becomes an infinity instead of an undefined conversion.
float toFloat (double value) noexcept
{
    if (std::isnan (value))
        return std::numeric_limits<float>::quiet_NaN();
    if (value > static_cast<double> (std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    if (value < -static_cast<double> (std::numeric_limits<float>::max()))
        return -std::numeric_limits<float>::infinity();
    return static_cast<float> (value);
}

juce::String childId (const juce::ValueTree& child) { return child.getProperty (idProperty).toString(); }

// A child without a value counts as 0.
float childValue (const juce::ValueTree& child)
{
    return toFloat (static_cast<double> (child.getProperty (valueProperty, 0.0)));
}

// The tree being loaded, with the first child of each id at hand: a block may bring tens of
// thousands of children, and the reader looks up a hundred ids.
class LoadedTree
{
public:
    explicit LoadedTree (juce::ValueTree loadedTree) : tree (std::move (loadedTree))
    {
        for (int i = 0; i < tree.getNumChildren(); ++i)
            firstChildIndex.emplace (childId (tree.getChild (i)), i); // keeps the first of an id
    }

    juce::ValueTree findChild (const juce::String& parameterId) const
    {
        const auto found = firstChildIndex.find (parameterId);
        return found != firstChildIndex.end() ? tree.getChild (found->second) : juce::ValueTree();
    }

    bool hasChild (const juce::String& parameterId) const { return findChild (parameterId).isValid(); }

    void appendChild (const juce::ValueTree& child)
    {
        firstChildIndex.emplace (childId (child), tree.getNumChildren());
        tree.appendChild (child, nullptr);
    }

    juce::ValueTree tree;

private:
    std::map<juce::String, int> firstChildIndex;
};

// The loaded tree's value for a parameter, or the parameter's plain default when the tree lacks it.
float getStateParamValue (const juce::AudioProcessorValueTreeState& parameters, const LoadedTree& tree,
                          const juce::String& parameterId)
{
    const auto child = tree.findChild (parameterId);
    if (child.isValid())
        return childValue (child);

    auto* parameter = parameters.getParameter (parameterId);
    jassert (parameter != nullptr);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getDefaultValue()) : 0.0f;
}

void setStateParamValue (LoadedTree& tree, const juce::String& parameterId, float value)
{
    auto child = tree.findChild (parameterId);
    if (! child.isValid())
    {
        child = juce::ValueTree (paramType);
        child.setProperty (idProperty, parameterId, nullptr);
        tree.appendChild (child);
    }
    child.setProperty (valueProperty, static_cast<double> (value), nullptr);
}

// Every child must name a parameter and carry a finite value inside that parameter's range.
bool childrenAreValid (const juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);
        auto* parameter = parameters.getParameter (childId (child));
        if (parameter == nullptr)
            return false;

        const float value = childValue (child);
        const auto& range = parameter->getNormalisableRange();
        if (! std::isfinite (value) || value < range.start || value > range.end)
            return false;
    }
    return true;
}

// A child carries attributes only: an element or text inside it would be kept and written again,
// though nothing reads it.
bool childrenAreFlat (const juce::XmlElement& root)
{
    for (auto* child : root.getChildIterator())
        if (child->getFirstChildElement() != nullptr)
            return false;
    return true;
}

// The writer's elements carry five properties at most. JUCE's XML writer looks each attribute up
// among those already set, so tens of thousands would make every later save take many seconds.
constexpr int maxPropertiesPerElement = 64;

// A repeated name would be checked with its first value and written with its last.
bool hasFewUniqueProperties (const juce::ValueTree& node)
{
    const int count = node.getNumProperties();
    if (count > maxPropertiesPerElement)
        return false;
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (node.getPropertyName (i) == node.getPropertyName (j))
                return false;
    return true;
}

bool propertiesAreFewAndUnique (const juce::ValueTree& tree)
{
    if (! hasFewUniqueProperties (tree))
        return false;
    for (int i = 0; i < tree.getNumChildren(); ++i)
        if (! hasFewUniqueProperties (tree.getChild (i)))
            return false;
    return true;
}

// Older blocks describe each delay by the legacy short or long family only.
void migrateLegacyDelay (const juce::AudioProcessorValueTreeState& parameters, LoadedTree& tree, int n)
{
    const auto settings =
        mapLegacyDelay (n, [&] (const char* id) { return getStateParamValue (parameters, tree, id); });
    const auto prefix = "delay" + juce::String (n);

    setStateParamValue (tree, prefix + "Flavor", settings.flavor);
    setStateParamValue (tree, prefix + "Legacy", settings.legacy);
    setStateParamValue (tree, prefix + "Mode", settings.mode);
    setStateParamValue (tree, prefix + "Ms", settings.ms);
    setStateParamValue (tree, prefix + "Division", settings.division);
    setStateParamValue (tree, prefix + "Feel", settings.feel);
    setStateParamValue (tree, prefix + "Spatial", settings.spatial);
    setStateParamValue (tree, prefix + "Feedback", settings.feedback);
    setStateParamValue (tree, prefix + "Feed", settings.feed);
}

// Writes a parameter's value (or its default) back so that a missing child is created.
void fillIn (const juce::AudioProcessorValueTreeState& parameters, LoadedTree& tree, const juce::String& parameterId)
{
    setStateParamValue (tree, parameterId, getStateParamValue (parameters, tree, parameterId));
}
} // namespace

void MireluneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto copy = parameters.copyState();
    copy.setProperty (schemaProperty, currentSchema, nullptr);
    copy.setProperty (filterModernProperty, filterModern.load (std::memory_order_relaxed), nullptr);
    copy.setProperty (delay1ModernProperty, delay1Modern.load (std::memory_order_relaxed), nullptr);
    copy.setProperty (delay2ModernProperty, delay2Modern.load (std::memory_order_relaxed), nullptr);
    copy.setProperty (programProperty, currentProgram, nullptr);

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void MireluneProcessor::setStateInformation (const void* data, int sizeInBytes) { restoreState (data, sizeInBytes); }

MireluneProcessor::StateResult MireluneProcessor::restoreState (const void* data, int sizeInBytes)
{
    // Every test comes before the first change, so a refused block leaves everything as it was.
    // The parser only ever sees text that keeps to the format's rules.
    const auto text = stateBlockText (data, sizeInBytes);
    if (! text.has_value())
        return StateResult::ignored;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text->data(), static_cast<int> (text->size())));
    if (xml == nullptr)
        return StateResult::ignored;

    if (! xml->getTagName().equalsIgnoreCase (stateType))
        return StateResult::ignored;

    if (! childrenAreFlat (*xml))
        return StateResult::ignored;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid() || ! propertiesAreFewAndUnique (tree))
        return StateResult::ignored;

    const int schema = static_cast<int> (tree.getProperty (schemaProperty, 0));
    if (schema != 1 && schema != 2)
        return StateResult::ignored;

    if (! childrenAreValid (parameters, tree))
        return StateResult::ignored;

    LoadedTree loaded (tree);

    if (schema == 1)
    {
        migrateLegacyDelay (parameters, loaded, 1);
        migrateLegacyDelay (parameters, loaded, 2);
    }

    for (int i = 0; i < 6; ++i)
        fillIn (parameters, loaded, "level" + juce::String (i));
    for (int i : { 0, 1, 2, 5 })
        fillIn (parameters, loaded, "insert" + juce::String (i));

    // Blocks from before the doubler times had the voice times fixed by the doubling character.
    if (! loaded.hasChild ("doubleLeftMs"))
        setStateParamValue (loaded, "doubleLeftMs",
                            exactlyEqual (getStateParamValue (parameters, loaded, "doubleMode"), 0.0f) ? 16.0f : 23.0f);
    if (! loaded.hasChild ("doubleRightMs"))
        setStateParamValue (loaded, "doubleRightMs",
                            exactlyEqual (getStateParamValue (parameters, loaded, "doubleMode"), 0.0f) ? 21.0f : 28.0f);

    // Blocks from before the modern filter keep running the legacy one.
    const bool hadModernFilter = loaded.hasChild ("filterHP");
    for (auto* id : { "filterHP", "filterLP", "filterHPRes", "filterLPRes", "filterHPSlope", "filterLPSlope" })
        fillIn (parameters, loaded, id);

    fillIn (parameters, loaded, "delay1Tone");
    fillIn (parameters, loaded, "delay2Tone");

    tree.setProperty (schemaProperty, currentSchema, nullptr);

    currentProgram =
        juce::jlimit (0, factoryProgramCount - 1, static_cast<int> (tree.getProperty (programProperty, 0)));

    // The parameter tree gives a parameter that has no child its default; one the block does not
    // mention keeps its value instead, so it gets a child holding that value.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! loaded.hasChild (ranged->paramID))
                setStateParamValue (
                    loaded, ranged->paramID,
                    parameters.getRawParameterValue (ranged->paramID)->load (std::memory_order_relaxed));

    // The listener callbacks that the replacement triggers must not set the flags again.
    restoringState.store (true, std::memory_order_seq_cst);
    parameters.replaceState (tree);

    // The flags change only after every parameter has its new value.
    delay1Modern.store (schema == 1 ? false : static_cast<bool> (tree.getProperty (delay1ModernProperty, true)),
                        std::memory_order_seq_cst);
    delay2Modern.store (schema == 1 ? false : static_cast<bool> (tree.getProperty (delay2ModernProperty, true)),
                        std::memory_order_seq_cst);
    filterModern.store (hadModernFilter && static_cast<bool> (tree.getProperty (filterModernProperty, true)),
                        std::memory_order_seq_cst);
    restoringState.store (false, std::memory_order_seq_cst);

    return StateResult::accepted;
}
