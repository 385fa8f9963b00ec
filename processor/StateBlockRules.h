#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// The largest state block or preset file that is read at all; a real one is about 3 KB.
constexpr int maxStateBlockBytes = 1 << 20;

// The XML text of a state block when the block keeps to every rule of the format that can be
// checked before parsing; nothing when it breaks one. The text is what the parser may see.
std::optional<std::string_view> stateBlockText (const void* data, int sizeInBytes) noexcept;
