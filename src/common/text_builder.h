// Building a text of known size piece by piece without a heap allocation when it is short: the room is
// the caller's stack buffer when the text fits, else a string sized exactly.
#ifndef QVOBASE_COMMON_TEXT_BUILDER_H
#define QVOBASE_COMMON_TEXT_BUILDER_H

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace qvo::common {

// Room for `size` bytes: `small` when they fit, else `big` resized to `size`.
template <std::size_t N>
char* roomFor(char (&small)[N], std::string& big, std::size_t size) {
  if (size <= N) return small;
  big.resize(size);
  return &big[0];
}

// Copies `piece` to `out`; returns the end of the copy.
inline char* put(char* out, std::string_view piece) {
  std::memcpy(out, piece.data(), piece.size());
  return out + piece.size();
}

}  // namespace qvo::common

#endif  // QVOBASE_COMMON_TEXT_BUILDER_H
