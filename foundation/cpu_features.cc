#include "foundation/cpu_features.h"

#include <cpuid.h>

#include <atomic>
#include <thread>

namespace molt {

namespace {

constexpr int kOsxsaveBit = 27;         // leaf 1 ECX: XGETBV usable, XCR0 set by the system
constexpr uint64_t kXcr0SseYmm = 0x6;   // XMM and YMM state
constexpr uint64_t kXcr0Avx512 = 0xE0;  // opmask, upper ZMM halves, ZMM16-31
constexpr uint32_t kAvxFamily = kCpuAvx | kCpuAvx2 | kCpuFma | kCpuF16c;
constexpr uint32_t kAvx512Family = kCpuAvx512f | kCpuAvx512dq | kCpuAvx512bw | kCpuAvx512vl;

uint64_t ReadXcr0() {
  uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (static_cast<uint64_t>(hi) << 32) | lo;
}

}  // namespace

uint32_t CpuFeaturesFromRegisters(uint32_t ecx1, uint32_t ebx7, uint64_t xcr0) {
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
  // Without OSXSAVE the mask cannot be read and the system saves no extended state.
  if (!(ecx1 >> kOsxsaveBit & 1)) xcr0 = 0;
  if ((xcr0 & kXcr0SseYmm) != kXcr0SseYmm) features &= ~(kAvxFamily | kAvx512Family);
  if ((xcr0 & kXcr0Avx512) != kXcr0Avx512) features &= ~kAvx512Family;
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
  // XGETBV faults unless the system has enabled it, which OSXSAVE reports.
  const uint64_t xcr0 = (ecx1 >> kOsxsaveBit & 1) ? ReadXcr0() : 0;
  uint32_t features = CpuFeaturesFromRegisters(ecx1, ebx7, xcr0);
  probed.store(features);
  return features;
}

int LogicalProcessorCount() {
  unsigned n = std::thread::hardware_concurrency();
  return n ? static_cast<int>(n) : 1;
}

}  // namespace molt
