// The processor's instruction-set features, probed once per process. Image conversion,
// filtering and resampling code picks its kernels by these bits.
#pragma once

#include <cstdint>

namespace molt {

enum CpuFeature : uint32_t {
  kCpuSse41 = 0x1,
  kCpuSse42 = 0x2,
  kCpuSse3 = 0x4,
  kCpuSsse3 = 0x8,
  kCpuF16c = 0x10,
  kCpuAvx = 0x20,
  kCpuAvx2 = 0x40,
  kCpuFma = 0x80,
  kCpuAvx512f = 0x100,
  kCpuAvx512dq = 0x200,
  kCpuAvx512bw = 0x400,
  kCpuAvx512vl = 0x800,
};

// Probes the processor the first time and returns the recorded bits afterwards.
uint32_t ProbeCpuFeatures();

// The bits for the given identification registers: leaf 1 ECX, leaf 7 sub-leaf 0 EBX, and the
// operating system's extended-state mask XCR0 (0 when leaf 1 does not report OSXSAVE). The
// AVX family (AVX, AVX2, FMA, F16C) counts only when the system saves the YMM registers on a
// task switch (XCR0 bits 1 and 2), AVX-512 only when it saves the mask and ZMM registers too
// (bits 5 to 7): a processor that has them is otherwise unusable for them.
uint32_t CpuFeaturesFromRegisters(uint32_t leaf1_ecx, uint32_t leaf7_ebx, uint64_t xcr0);

// The refusal shown when the processor lacks AVX (the final blank is part of the text).
inline constexpr const char* kNoAvxMessage =
    "Sorry, this CPU cannot execute the AVX instructions used by Moltrave. Moltrave must exit. ";

int LogicalProcessorCount();

}  // namespace molt
