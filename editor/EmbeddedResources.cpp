/*
 * Finds embedded data by comparing the hash of the requested name with the hash of each listed
 * name, and returns the bytes of the first match in place.
 */
#include "editor/EmbeddedResources.h"

#include "BinaryData.h"

uint32_t resourceNameHash (const char* name) noexcept
{
    uint32_t hash = 0;

    // The signed step makes bytes above 127 count as negative on every platform: 0xE9 adds -23
    // modulo 2^32. The name "ab" gives 97 * 31 + 98 = 3105.
    if (name != nullptr)
        for (auto* c = name; *c != 0; ++c)
            hash = hash * 31u + static_cast<uint32_t> (static_cast<int32_t> (static_cast<signed char> (*c)));

    return hash;
}

const char* getNamedResource (const char* name, int& sizeInBytes)
{
    sizeInBytes = 0;

    if (name == nullptr || *name == 0)
        return nullptr;

    const auto hash = resourceNameHash (name);

    // The hash alone picks the resource: every name of the set hashes differently.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const char* listName = BinaryData::namedResourceList[i];

        if (resourceNameHash (listName) == hash)
        {
            int size = 0;

            if (const char* data = BinaryData::getNamedResource (listName, size))
            {
                sizeInBytes = size;
                return data;
            }

            return nullptr;
        }
    }

    return nullptr;
}
