#pragma once

// Routing nodes: the six modules, the plug-in input as a source and the output as a destination.
enum ModuleIndex : int
{
    delay1Module = 0,
    delay2Module = 1,
    reverbModule = 2,
    filterModule = 3,
    distortionModule = 4,
    doublingModule = 5,
};

constexpr int moduleCount = 6;
constexpr int inputNode = 6;
constexpr int outputBit = 7;
