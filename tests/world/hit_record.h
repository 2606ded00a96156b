// The damage messages test actors received, in the order they arrived.
#pragma once
#include <ostream>
#include <vector>

#include "runtime/types.h"

struct Hit {
  jint id;
  jint damage;
  bool operator==(const Hit&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Hit& h) {
  return os << "{" << h.id << "," << h.damage << "}";
}
inline std::vector<Hit>& hits() {
  static std::vector<Hit> h;
  return h;
}
