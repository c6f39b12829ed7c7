// The quicksort of the paged index build, written plainly over a vector, for
// the tests that compare the build's order with it: iterative, the middle
// element as pivot, the shorter part sorted first. Equal keys come out in the
// order the build leaves them in, so whole permutations can be compared.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace test_support {

// Sorts e by less (a strict order of two elements); returns the number of
// partition steps, which the build counts for its busy indicator.
template <class T, class Less>
int64_t ReferenceQuicksort(std::vector<T>& e, Less less) {
  int64_t steps = 0;
  std::vector<std::pair<int64_t, int64_t>> stack{{0, int64_t(e.size()) - 1}};
  while (!stack.empty()) {
    auto [lo, hi] = stack.back();
    stack.pop_back();
    while (lo < hi) {
      int64_t i = lo, j = hi;
      const T pivot = e[std::size_t((lo + hi) / 2)];
      ++steps;
      do {
        while (less(e[std::size_t(i)], pivot)) ++i;
        while (less(pivot, e[std::size_t(j)])) --j;
        if (i <= j) {
          if (i != j) std::swap(e[std::size_t(i)], e[std::size_t(j)]);
          ++i;
          --j;
        }
      } while (i <= j);
      if (j - lo < hi - i) {
        if (i < hi) stack.push_back({i, hi});
        hi = j;
      } else {
        if (lo < j) stack.push_back({lo, j});
        lo = i;
      }
    }
  }
  return steps;
}

}  // namespace test_support
