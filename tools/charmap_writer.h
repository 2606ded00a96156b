// Writer of the sprite fonts' character maps for the content kit: the
// short[] that Bsprite::setCharMap reads. Element 0 the bucket count n,
// then the first (character, frame) pair of each bucket in bucket order,
// then one run per bucket with more pairs: bucket index, pair count k, the
// k pairs. A character's bucket is its code modulo n.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// The map of (character, frame) pairs over buckets buckets. Throws
// std::invalid_argument for a bucket count outside 1..32767, a character
// twice, a bucket left empty (every bucket needs its first pair) or a
// frame outside 0..32767.
std::vector<int16_t> writeCharMap(const std::vector<std::pair<char16_t, int>>& pairs, int buckets);
