// objfrm.h - class obj_FRM: flat real mode, the A20 gate, cache control and the only
// primitives through which the system touches physical memory outside its own data.
// blSet and the A20 gate are the same everywhere (src/objfrm.cpp); the rest has one
// implementation per platform: src/platform/dos/objfrm.cpp (GS = 0 with 32-bit offsets)
// and src/platform/sim/objfrm.cpp (the simulated PC's physical memory).
//
// Access rule of every primitive: one access of the operation's width per element, in
// ascending address order, addresses advancing with 32-bit arithmetic (a block that runs
// past FFFFFFFFh continues at 0); nothing merged, split, or done with block instructions.
// A count of 0 is an empty range: nothing is touched and a compare returns TRUE.
// The out-parameters are written only when a difference is found.
#ifndef RZK_OBJFRM_H
#define RZK_OBJFRM_H

#include <stdint.h>

#include "types.h"

// CR0's cache bits, CD (bit 30) and NW (bit 29): both set is the caches off.
enum : uint32_t { FRM_CACHE_OFF = 0x60000000u };

// Results of wFindPattern.
enum { FIND_END = 0, FIND_MATCH = 1, FIND_KEY = 2 };

class obj_FRM {
public:
    void vA20Wait();
    obj_FRM() {}
    ~obj_FRM() {}
    // TRUE: the data segment registers carry 4 GB limits and A20 is open. FALSE: the
    // processor already runs in protected mode; the message is on the console.
    Boolean blSet();
    Boolean blInternalCacheDisable();
    Boolean blInternalCacheEnable();
    // CR0's CD and NW as they stand (FRM_CACHE_OFF's bits); 0 on a 386 and under a
    // protected-mode host, where the bits cannot be read.
    uint32_t dwInternalCacheBits();
    // CD and NW set each as dwBits has it (dwInternalCacheBits's value): TRUE when CR0
    // reads back so; FALSE, touching nothing, where dwInternalCacheBits gives 0.
    Boolean blInternalCacheRestore(uint32_t dwBits);
    Boolean blDisableL1Cache();
    Boolean blEnableL1Cache();
    void EnableA20();
    void DisableA20();
    Boolean blA20Open();  // the gate tested by writing below 1 MB, reading 1 MB up

    uint8_t bPeek(uint32_t dwAddress);
    uint16_t wPeek(uint32_t dwAddress);
    uint32_t dwPeek(uint32_t dwAddress);
    void PokeB(uint32_t dwAddress, uint8_t bData);
    void PokeW(uint32_t dwAddress, uint16_t wData);
    void PokeDW(uint32_t dwAddress, uint32_t dwData);
    void CopyBlockB(uint32_t dwSource, uint32_t dwTarget, uint32_t dwSize);
    // dwSize bytes from dwSource into the program's own pbTarget, one read each.
    void ReadBlockB(uint32_t dwSource, uint8_t *pbTarget, uint32_t dwSize);
    // nCount items of nWidth bytes (1, 2 or 4) from dwAddress on, each written with dwData
    // and read back (one access of its width each) into the program's own pdwRead.
    void FillReadBack(uint32_t dwAddress, int nWidth, uint32_t dwData, uint32_t *pdwRead, unsigned nCount);
    void CopyBlockDW(uint32_t dwSource, uint32_t dwTarget, uint32_t dwSize);
    void FillB(uint32_t dwAddress, uint8_t bData, uint32_t dwSize);
    void FillW(uint32_t dwAddress, uint16_t wData, uint32_t dwSize);
    void FillDW(uint32_t dwAddress, uint32_t dwData, uint32_t dwSize);
    void FillQW(uint32_t dwAddress, uint32_t dwData_lo, uint32_t dwData_hi, uint32_t dwSize);
    // At a difference: *pdwPosition = target address, *pbSrcData = source byte as read,
    // *pbTarData = the target byte read a second time.
    Boolean blCompareBlockB(uint32_t dwSource, uint32_t dwTarget, uint32_t dwSize, uint32_t *pdwPosition,
                            uint8_t *pbSrcData, uint8_t *pbTarData);
    Boolean blCompareBlockDW(uint32_t dwSource, uint32_t dwTarget, uint32_t dwSize, uint32_t *pdwPosition,
                             uint32_t *pdwSrcData, uint32_t *pdwTarData);
    Boolean blComparePatternB(uint32_t dwSource, uint32_t dwSize, uint8_t bTestPattern, uint32_t *pdwPosition,
                              uint8_t *pbSrcData);
    Boolean blComparePatternW(uint32_t dwSource, uint32_t dwSize, uint16_t wTestPattern, uint32_t *pdwPosition,
                              uint16_t *pwSrcData);
    Boolean blComparePatternDW(uint32_t dwSource, uint32_t dwSize, uint32_t dwTestPattern, uint32_t *pdwPosition,
                               uint32_t *pdwSrcData);
    Boolean blComparePatternQW(uint32_t dwSource, uint32_t dwSize, uint32_t dwTestPattern_lo, uint32_t dwTestPattern_hi,
                               uint32_t *pdwPosition, uint32_t *pdwSrcData);
    // The memory test's elements over dwSize double words from dwAddress. The address
    // pattern: each double word holds its own address XOR dwXor.
    void FillAddressDW(uint32_t dwAddress, uint32_t dwSize, uint32_t dwXor);
    Boolean blCompareAddressDW(uint32_t dwAddress, uint32_t dwSize, uint32_t dwXor, uint32_t *pdwPosition,
                               uint32_t *pdwSrcData);
    // A march element: each double word read and compared with dwExpect, then dwWrite
    // written, ascending, or descending from the last double word when blDown. A double
    // word that differs is written too, and the walk stops after it.
    Boolean blMarchDW(uint32_t dwAddress, uint32_t dwSize, uint32_t dwExpect, uint32_t dwWrite, Boolean blDown,
                      uint32_t *pdwPosition, uint32_t *pdwSrcData);
    // The random pattern: before each double word *pdwState steps (dwNextRandom) and the
    // double word holds the new state. *pdwState is left at the state of the last double
    // word done: at a difference, the value that double word should hold.
    void FillRandomDW(uint32_t dwAddress, uint32_t dwSize, uint32_t *pdwState);
    Boolean blCompareRandomDW(uint32_t dwAddress, uint32_t dwSize, uint32_t *pdwState, uint32_t *pdwPosition,
                              uint32_t *pdwSrcData);
    // The search walk: for each start address from dwFrom up to dwTo, first whether a key
    // waits (FIND_KEY), then the dwLength bytes of pbPattern against memory from that
    // address up, one read per compared byte, to the first difference (FIND_MATCH when
    // none). *pdwAt is the address it stopped at; FIND_END when dwTo had neither.
    // dwLength is at least 1 and dwTo + dwLength - 1 does not pass FFFFFFFFh.
    uint16_t wFindPattern(uint32_t dwFrom, uint32_t dwTo, const uint8_t *pbPattern, uint32_t dwLength, uint32_t *pdwAt);

private:
    // blSet's part on each platform: whether a protected-mode host (a memory manager)
    // runs the program, and, where none does, the 4 GB limits loaded into DS, ES, FS, GS.
    static Boolean blUnderProtectedModeHost();
    static void vLoadFlatLimits();
};

// The random pattern's generator (xorshift32): every state but 0 comes round again only
// after 2^32 - 1 steps.
inline uint32_t dwNextRandom(uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    return x ^ (x << 5);
}

// The obj_FRM the program reaches memory through (rz-k.cpp). Sm holds another (Sm.FRM),
// for the SMBIOS scan its constructor makes. An obj_FRM keeps no state of its own (the
// processor holds it), so either object reaches the same memory.
extern obj_FRM MM;

#endif
