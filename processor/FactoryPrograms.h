#pragma once

// The 23 factory programs offered to the host and to the editor's preset menu.
constexpr int factoryProgramCount = 23;
extern const char* const factoryProgramNames[factoryProgramCount];

// Filter presets, numbered 1 .. 4 (row r at index r - 1), one plain value per parameter of
// filterPresetParameterIds: high-pass and low-pass Hz, their resonances in %, their slope choices.
constexpr int filterPresetRowCount = 4;
extern const char* const filterPresetParameterIds[6];
extern const float filterPresetTable[filterPresetRowCount][6];
