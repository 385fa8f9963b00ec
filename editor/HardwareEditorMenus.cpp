/*
 * Turns the current parameter values into popup menus and a chosen item back into one parameter
 * write. The show methods hand a freshly built menu to showPopupMenu with a closure that passes
 * the chosen id to the matching handler. Builder and handler share nothing but the item ids, so an
 * id or a group's order has to mean the same in both. The strip handler reads the parameter again
 * when the choice arrives, so a step starts from the value at that moment.
 */
#include "editor/HardwareEditor.h"

#include <cmath>

// The right-button menus of the bottom strip and of the module columns. Each choice is one
// complete gesture per parameter, limited by the parameter's range.

namespace
{
// Bottom strip
constexpr int returnModeItem = 1;
constexpr int duckItem = 2;
constexpr int recoveryItem = 3;
// The wrap lies one step past 100, so fmod lets 100 stand and sends the next step to zero: 75 + 25
// = 100, then 100 + 25 = 125 becomes 0.
constexpr float duckStep = 25.0f, duckWrap = 125.0f;
// The step is also where the cycle starts again: 950 goes to 1000, then 1000 goes to 50, so the
// menu never steps to 0 ms.
constexpr float recoveryStep = 50.0f, longestRecovery = 1000.0f;

// Module menu
constexpr int returnItem = 50;
constexpr int insertItem = 51;
// Each group owns five consecutive ids from its first one (10 to 14, 20 to 24, 30 to 34), and the
// handler's isIn relies on the groups not overlapping.
constexpr int firstLevelItem = 10;
constexpr int firstFeedItem = 20;
constexpr int firstAmountItem = 30;
const int levelValues[5] = { 0, 25, 50, 100, 200 };
// In the same order as levelValues, since one index serves both. The escaped bytes are a UTF-8
// middle dot, which is why the menu reads these texts with fromUTF8.
const char* const levelTexts[5] = { "Mute", "25%", "50%", "100% \xc2\xb7 unity", "200% \xc2\xb7 +6 dB" };

bool isDelay (int module) { return module == 0 || module == 1; }
bool hasInsertSwitch (int module) { return module != 3 && module != 4; } // not Filter, not Distortion
} // namespace

juce::PopupMenu HardwareEditor::buildReturnDuckMenu() const
{
    juce::PopupMenu strip;
    strip.addItem (returnModeItem, "Wet only / Return", true, rawParameterValue ("returnMode") > 0.5f);
    strip.addItem (duckItem, "Duck: " + juce::String (static_cast<int> (rawParameterValue ("duck"))) + "%");
    strip.addItem (recoveryItem,
                   "Recovery: " + juce::String (static_cast<int> (rawParameterValue ("recovery"))) + " ms");
    return strip;
}

void HardwareEditor::showReturnDuckMenu()
{
    showPopupMenu (buildReturnDuckMenu(), [this] (int id) { returnDuckMenuHandler (id); });
}

void HardwareEditor::returnDuckMenuHandler (int itemId)
{
    if (itemId == returnModeItem)
        setParameterValue ("returnMode", 1.0f - rawParameterValue ("returnMode"));
    else if (itemId == duckItem)
        setParameterValue ("duck", std::fmod (rawParameterValue ("duck") + duckStep, duckWrap));
    else if (itemId == recoveryItem)
    {
        const float recovery = rawParameterValue ("recovery");
        setParameterValue ("recovery", recovery >= longestRecovery ? recoveryStep : recovery + recoveryStep);
    }
}

juce::PopupMenu HardwareEditor::buildModuleMenu (int module) const
{
    const juce::String index (module);
    juce::PopupMenu moduleMenu;
    if (hasInsertSwitch (module))
    {
        const bool insert = rawParameterValue ("insert" + index) > 0.5f;
        moduleMenu.addItem (returnItem, "Return - wet signal only", true, ! insert);
        moduleMenu.addItem (insertItem, "Insert - blend + bypass", true, insert);
    }

    moduleMenu.addSectionHeader ("Module level");
    // The fraction is cut off before the comparison, so 50.6 ticks "50%", while 37 ticks no item.
    const int level = static_cast<int> (rawParameterValue ("level" + index));
    for (int j = 0; j < 5; ++j)
        moduleMenu.addItem (firstLevelItem + j, juce::String::fromUTF8 (levelTexts[j]), true, level == levelValues[j]);

    moduleMenu.addSectionHeader ("Effect amount");
    const int amount = static_cast<int> (rawParameterValue ("amount" + index));
    for (int j = 0; j < 5; ++j)
        moduleMenu.addItem (firstAmountItem + j, juce::String (25 * j) + "%", true, amount == 25 * j);

    if (isDelay (module))
    {
        moduleMenu.addSeparator();
        // Delay parameters count from 1 and modules from 0, so module 0 reads "delay1Feed".
        const int feed = static_cast<int> (rawParameterValue ("delay" + juce::String (module + 1) + "Feed"));
        for (int k = 0; k < 5; ++k)
            moduleMenu.addItem (firstFeedItem + k, "Feed " + juce::String (25 * k) + "%", true, feed == 25 * k);
    }
    return moduleMenu;
}

void HardwareEditor::showModuleMenu (int module)
{
    // The module travels in the closure because the same item ids serve every module.
    showPopupMenu (buildModuleMenu (module), [this, module] (int id) { moduleMenuHandler (module, id); });
}

void HardwareEditor::moduleMenuHandler (int module, int itemId)
{
    // Only the items the module's menu has: a delay's feed, an insert switch where there is one.
    const auto isIn = [itemId] (int first) { return itemId >= first && itemId < first + 5; };
    const juce::String index (module);
    // Feed and amount come straight from the id: 22 * 25 - 500 = 50 and 33 * 25 - 750 = 75. The
    // subtracted numbers are 25 times the group's first id, so renumbering a group means changing
    // them too.
    if (isIn (firstLevelItem))
        setParameterValue ("level" + index, static_cast<float> (levelValues[itemId - firstLevelItem]));
    else if (isIn (firstFeedItem) && isDelay (module))
        setParameterValue ("delay" + juce::String (module + 1) + "Feed", static_cast<float> (itemId * 25 - 500));
    else if (isIn (firstAmountItem))
        setParameterValue ("amount" + index, static_cast<float> (itemId * 25 - 750));
    else if ((itemId == returnItem || itemId == insertItem) && hasInsertSwitch (module))
        setParameterValue ("insert" + index, itemId == insertItem ? 1.0f : 0.0f);
}
