#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace platform
{
// Gives a file new contents in one step, so that it holds either its old bytes or all the new
// ones, never a mixture:
// - the file written is the one the system opens for the path, through any links (a loop, or a
//   link to nothing, fails); an existing one must be a regular file;
// - the bytes go into a new hidden file beside it, created exclusively and never through a link,
//   with the existing file's permissions (and owner, where the process may set it) or, for a new
//   file, the ones the user's umask gives; it is flushed and then renamed over the file, and the
//   folder is flushed;
// - on any failure the file is as it was and the temporary file is gone.
// Temporary names come from `names`. Returns whether the file now holds the bytes.
bool replaceFileContents (const juce::File& file, const void* data, size_t size,
                          juce::Random& names = juce::Random::getSystemRandom());

// The short hidden name of a temporary file, the next that `names` gives: a short name leaves room
// for a target whose own name is as long as a name may be.
juce::String temporaryFileName (juce::Random& names);
} // namespace platform
