#pragma once

// The 23 factory programs offered to the host and to the editor's preset menu.
constexpr int factoryProgramCount = 23;
extern const char* const factoryProgramNames[factoryProgramCount];
