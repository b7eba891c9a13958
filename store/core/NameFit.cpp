/*
 * Shortens the stem from its end until stem and tail together meet both limits, then joins them.
 */
#include "store/core/NameFit.h"

#include "store/core/NoteNames.h"

namespace store::core {

std::string fittedName(std::string stem, std::string_view tail, std::size_t maxBytes,
                       std::size_t maxUnits)
{
    const std::size_t tailUnits = utf16Units(tail);
    // An ASCII stem of 250 bytes with a 10-byte tail and maxBytes 255 ends at 245.
    while (!stem.empty()
           && (stem.size() + tail.size() > maxBytes || utf16Units(stem) + tailUnits > maxUnits)) {
        do
            stem.pop_back();
        while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80);
        // The lead byte of the character whose continuation bytes just went.
        if (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0x80) != 0)
            stem.pop_back();
    }
    // A tail that alone exceeds a limit comes back whole, after an empty stem.
    return stem.append(tail);
}

} // namespace store::core
