// Compiles the functions that follow for AVX, up to foundation/avx_target_end.h. Kernel files
// include it after their other includes, so that no inline code of those headers is built for
// AVX and the rest of the program stays baseline x86-64 (the processor check runs only at
// start-up). Deliberately without an include guard: every kernel file opens its own region.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif
