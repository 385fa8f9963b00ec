/*
 * The constructor saves the variable's old value before overwriting it, and the destructor puts it
 * back, or unsets the variable if it was absent.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// Sets an environment variable for the test's lifetime (POSIX).
struct ScopedVariable
{
    ScopedVariable (const ScopedVariable&) = delete;
    ScopedVariable& operator= (const ScopedVariable&) = delete;

    ScopedVariable (const char* variableName, const juce::String& value) : name (variableName)
    {
        const char* old = std::getenv (name);
        hadPrevious = old != nullptr;
        // Copied now, because setenv may invalidate the pointer from getenv.
        if (hadPrevious)
            previous = old;
        setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedVariable()
    {
        if (hadPrevious)
            setenv (name, previous.toRawUTF8(), 1);
        else
            unsetenv (name);
    }

    // Only the pointer is kept, so the name must outlive this object.
    const char* name;
    juce::String previous;
    bool hadPrevious = false;
};
