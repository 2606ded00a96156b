// Writer of the game's text packs for the content kit: int32 count, the
// count end offsets (int32 each, text i ends where text i + 1 starts), then
// the texts' bytes back to back (UTF-8 as the game reads them), all
// little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text pack of texts (each already in its stored bytes). Throws
// std::invalid_argument when the bytes pass 2 GB.
std::vector<uint8_t> writeTextPack(const std::vector<std::string>& texts);
