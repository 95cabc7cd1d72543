// A set of screens by id, for the key table's rows. Its size follows
// kLastScreen, so a new screen's id always has its place: a fixed-width
// mask would drop the bit of an id past its width without a word.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>

#include "core/settings.h"

namespace trv {

template <int LastId>
class BasicScreenSet {
 public:
  constexpr BasicScreenSet() = default;
  constexpr BasicScreenSet(std::initializer_list<int> ids) {
    for (int id : ids) Add(id);
  }

  // In a constant table an id out of range does not compile.
  constexpr BasicScreenSet& Add(int id) {
    if (!InRange(id)) throw std::out_of_range("screen id");
    words_[id / 64] |= Bit(id);
    return *this;
  }
  constexpr BasicScreenSet Without(int id) const {
    BasicScreenSet s = *this;
    if (InRange(id)) s.words_[id / 64] &= ~Bit(id);
    return s;
  }
  constexpr bool Contains(int id) const { return InRange(id) && (words_[id / 64] & Bit(id)) != 0; }
  constexpr BasicScreenSet operator|(const BasicScreenSet& other) const {
    BasicScreenSet s = *this;
    for (int w = 0; w < kWords; ++w) s.words_[w] |= other.words_[w];
    return s;
  }

 private:
  static constexpr int kWords = LastId / 64 + 1;
  static constexpr bool InRange(int id) { return id >= 0 && id <= LastId; }
  static constexpr uint64_t Bit(int id) { return uint64_t{1} << (id % 64); }
  uint64_t words_[kWords] = {};
};

using ScreenSet = BasicScreenSet<kLastScreen>;

}  // namespace trv
