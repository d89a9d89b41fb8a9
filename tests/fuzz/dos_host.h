// dos_host.h - forced into the DOS runtime's stdio.cpp when it is compiled on the host for
// the stdio fuzz target, and included by the target's fake DOS (fuzz_stdio.cpp): dos.h
// as a 64-bit host can take it. Its offset helper casts a pointer to 32 bits, which the
// host refuses: its 32-bit type is widened while it is read (the register block with it,
// the same on both sides of the fake), and the helper is replaced by one that keeps the
// low 16 bits as on DOS; the fake finds the buffer that has them.
#ifndef RZK_TESTS_FUZZ_DOS_HOST_H
#define RZK_TESTS_FUZZ_DOS_HOST_H

#include <stdint.h>

#define uint32_t uintptr_t
#define wOffsetOf wOffsetOf_flat
#include "platform/dos/dos.h"
#undef wOffsetOf
#undef uint32_t

static inline uint16_t wOffsetOf(const void *p) { return (uint16_t)(uintptr_t)p; }

#endif
