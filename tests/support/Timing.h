// Timing for the benchmarks: the cost of one round of some work, the time
// since a moment, and the spread of a series of times.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace harness {

// Microseconds per round of `work`, over `rounds` rounds.
inline double microsecondsPer(int rounds, const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) work();
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / rounds;
}

inline double millisecondsSince(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

struct Spread {
  double min = 0, median = 0, mean = 0;  // all 0 for no times
};

inline Spread spreadOf(std::vector<double> times) {
  Spread s;
  if (times.empty()) return s;
  std::sort(times.begin(), times.end());
  s.min = times.front();
  s.median = times[times.size() / 2];
  for (double t : times) s.mean += t;
  s.mean /= static_cast<double>(times.size());
  return s;
}

}  // namespace harness
