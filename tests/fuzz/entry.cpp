// entry.cpp - libFuzzer's entry for one target, chosen when the file is compiled
// (RZK_FUZZ_TARGET=target_cmdline and so on).
#include "harness.h"

#ifndef RZK_FUZZ_TARGET
#error "RZK_FUZZ_TARGET must name the target function"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p, size_t n) { return fuzz::RZK_FUZZ_TARGET(p, n); }
