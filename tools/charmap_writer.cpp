/*
 * Groups the pairs by bucket in input order, then flattens them in two passes, first pairs before
 * overflow runs.
 */
#include "tools/charmap_writer.h"

#include <set>
#include <stdexcept>

std::vector<int16_t> writeCharMap(const std::vector<std::pair<char16_t, int>>& pairs, int buckets) {
  if (buckets < 1 || buckets > 32767) throw std::invalid_argument("character map: bucket count outside 1..32767");
  std::vector<std::vector<std::pair<char16_t, int>>> table(static_cast<size_t>(buckets));
  std::set<char16_t> seen;
  for (const auto& [ch, frame] : pairs) {
    if (!seen.insert(ch).second) throw std::invalid_argument("character map: a character given twice");
    if (frame < 0 || frame > 32767) throw std::invalid_argument("character map: frame outside 0..32767");
    // With 10 buckets, codes 65 and 75 both land in bucket 5; whichever comes earlier in pairs
    // becomes its first pair.
    table[ch % buckets].push_back({ch, frame});
  }
  std::vector<int16_t> out{int16_t(buckets)};
  for (const auto& bucket : table) {
    // Bucket b's first pair sits at fixed elements 1 + 2b and 2 + 2b, so none can be skipped.
    if (bucket.empty()) throw std::invalid_argument("character map: an empty bucket");
    // Codes above 32767 turn negative: 0xFFFD is stored as -3.
    out.push_back(int16_t(bucket[0].first));
    out.push_back(int16_t(bucket[0].second));
  }
  for (size_t b = 0; b < table.size(); ++b) {
    if (table[b].size() < 2) continue;
    out.push_back(int16_t(b));
    out.push_back(int16_t(table[b].size() - 1));
    for (size_t i = 1; i < table[b].size(); ++i) {
      out.push_back(int16_t(table[b][i].first));
      out.push_back(int16_t(table[b][i].second));
    }
  }
  return out;
}
