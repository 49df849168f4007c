#include "foundation/cpu_features.h"

#include <cpuid.h>

#include <atomic>
#include <thread>

namespace molt {

uint32_t CpuFeaturesFromRegisters(uint32_t ecx1, uint32_t ebx7) {
  struct Bit {
    uint32_t feature;
    bool leaf7;
    int bit;
  };
  static constexpr Bit kBits[] = {
      {kCpuSse41, false, 19},  {kCpuSse42, false, 20},   {kCpuSse3, false, 0},
      {kCpuSsse3, false, 9},   {kCpuF16c, false, 29},    {kCpuAvx, false, 28},
      {kCpuAvx2, true, 5},     {kCpuFma, false, 12},     {kCpuAvx512f, true, 16},
      {kCpuAvx512dq, true, 17}, {kCpuAvx512bw, true, 30}, {kCpuAvx512vl, true, 31},
  };
  uint32_t features = 0;
  for (const Bit& b : kBits) {
    uint32_t reg = b.leaf7 ? ebx7 : ecx1;
    if (reg >> b.bit & 1) features |= b.feature;
  }
  return features;
}

uint32_t ProbeCpuFeatures() {
  static std::atomic<int64_t> probed{-1};
  int64_t known = probed.load();
  if (known >= 0) return static_cast<uint32_t>(known);
  unsigned a = 0, b = 0, c = 0, d = 0;
  uint32_t ecx1 = 0, ebx7 = 0;
  if (__get_cpuid(1, &a, &b, &c, &d)) ecx1 = c;
  if (__get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    ebx7 = b;
  }
  uint32_t features = CpuFeaturesFromRegisters(ecx1, ebx7);
  probed.store(features);
  return features;
}

int LogicalProcessorCount() {
  unsigned n = std::thread::hardware_concurrency();
  return n ? static_cast<int>(n) : 1;
}

}  // namespace molt
