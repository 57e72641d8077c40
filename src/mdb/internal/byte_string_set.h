// A set of short byte strings asked, once per row of a scan, whether it holds a stored value.
//
// A filtered read over a large table asks this question for nearly every row and is almost always
// told no, so the set is built for the miss: open addressing in one flat array, a hash that reads
// eight bytes at a time, and a 32-bit fingerprint per slot so that a miss rarely compares bytes.
// Built once when a read is compiled; never shrinks.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace mdb::internal {

class ByteStringSet {
 public:
  bool empty() const { return values_.empty(); }
  size_t size() const { return values_.size(); }

  void insert(std::string value) {
    if (contains(value)) return;
    values_.push_back(std::move(value));
    if (slots_.size() < 2 * values_.size()) {
      rebuild();
    } else {
      place(static_cast<uint32_t>(values_.size() - 1));
    }
  }

  bool contains(std::string_view s) const {
    if (values_.empty()) return false;
    const uint64_t h = hash(s);
    const uint32_t print = static_cast<uint32_t>(h >> 32);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.valuePlusOne == 0) return false;
      if (slot.print == print) {
        if (values_[slot.valuePlusOne - 1] == s) return true;
      }
    }
  }

 private:
  struct Slot {
    uint32_t valuePlusOne = 0;  // 0: empty
    uint32_t print = 0;         // high half of the value's hash
  };

  static uint64_t hash(std::string_view s) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h = (s.size() + 1) * kMul;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      h = (h ^ w) * kMul;
      h ^= h >> 31;
    }
    if (i < s.size()) {
      uint64_t w = 0;
      std::memcpy(&w, s.data() + i, s.size() - i);
      h = (h ^ w) * kMul;
      h ^= h >> 31;
    }
    h *= kMul;
    return h ^ (h >> 29);
  }

  void place(uint32_t index) {
    const uint64_t h = hash(values_[index]);
    size_t i = h & mask_;
    while (slots_[i].valuePlusOne != 0) i = (i + 1) & mask_;
    slots_[i] = Slot{index + 1, static_cast<uint32_t>(h >> 32)};
  }

  void rebuild() {
    size_t capacity = 8;
    while (capacity < 4 * values_.size()) capacity *= 2;
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    for (uint32_t k = 0; k < values_.size(); ++k) place(k);
  }

  std::vector<std::string> values_;
  std::vector<Slot> slots_;
  size_t mask_ = 0;
};

}  // namespace mdb::internal
