// smoke.cpp - a throwaway program that exercises the DOS runtime on a real DOS: startup
// and argv, stdout (redirected by the batch file), text and binary files, the clock,
// the far heap, flat real mode with the memory primitives, and the errorlevel.
// Every check prints one line; the errorlevel is 7 when all passed, 1 otherwise.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "farprobe.h"
#include "objfrm.h"
#include "platform/conio.h"
#include "platform/farmem.h"

namespace {

int nFailures;

void vCheck(const char *szWhat, bool blOk)
{
    printf("%s %s\n", blOk ? "ok  " : "FAIL", szWhat);
    if (!blOk)
        nFailures++;
}

struct stCounted {
    int nId;
    stCounted(int n) : nId(n) {}
    ~stCounted()
    {
        // runs after main: the batch file finds this line last in the redirected output
        printf("destructor %d\n", nId);
    }
};

stCounted stFirst(1), stSecond(2);
obj_FRM FRM;

void vCheckFiles()
{
    remove("SMOKE.TXT");
    FILE *f = fopen("SMOKE.TXT", "w");
    vCheck("fopen w", f != nullptr);
    if (!f)
        return;
    fputs("line1\nline2\n", f);
    fclose(f);
    f = fopen("SMOKE.TXT", "a+");
    fprintf(f, "line%d\n", 3);
    fclose(f);

    f = fopen("SMOKE.TXT", "rb");
    char acRaw[64] = { 0 };
    size_t n = fread(acRaw, 1, sizeof acRaw - 1, f);
    fclose(f);
    vCheck("text mode writes CR LF, append adds at the end",
           n == 21 && memcmp(acRaw, "line1\r\nline2\r\nline3\r\n", 21) == 0);

    f = fopen("SMOKE.TXT", "r");
    char acLine[16];
    int nLines = 0;
    bool blOk = true;
    while (fgets(acLine, sizeof acLine, f)) {
        char szWant[8];
        sprintf(szWant, "line%d\n", ++nLines);
        blOk = blOk && strcmp(acLine, szWant) == 0;
    }
    fclose(f);
    vCheck("fgets reads CR LF as LF", blOk && nLines == 3);

    f = fopen("SMOKE.BIN", "w+b");
    unsigned char abData[300];
    for (int i = 0; i < 300; i++)
        abData[i] = (unsigned char)(i * 7);
    vCheck("fwrite binary", fwrite(abData, 1, sizeof abData, f) == sizeof abData);
    fclose(f);
    f = fopen("SMOKE.BIN", "rb");
    unsigned char abBack[310];
    n = fread(abBack, 1, sizeof abBack, f);
    fclose(f);
    vCheck("binary mode keeps every byte", n == 300 && memcmp(abData, abBack, 300) == 0);
    vCheck("remove", remove("SMOKE.BIN") == 0 && fopen("SMOKE.BIN", "r") == nullptr);
    vCheck("fopen r of a missing file fails", fopen("NOFILE.XYZ", "r") == nullptr);
}

void vCheckMemory()
{
    uint32_t dwBlock = farmalloc(4000);
    vCheck("farmalloc 4000", dwBlock != 0 && dwBlock % 16 == 0);
    if (dwBlock) {
        movedata(0xB800, 0, (uint16_t)(dwBlock >> 4), 0, 4000);
        movedata((uint16_t)(dwBlock >> 4), 0, 0xB800, 0, 4000);
        farfree(dwBlock);
    }
    vCheck("farmalloc refuses 1 MB", farmalloc(0x100000) == 0);

    vCheck("blSet", FRM.blSet() == TRUE);
    vCheck("blSet again", FRM.blSet() == TRUE);
    const uint32_t A = 0x00300000;  // extended memory, above what DOS uses
    FRM.FillB(A, 0x00, 64);
    FRM.PokeDW(A, 0x11223344);
    vCheck("dwPeek/wPeek/bPeek little-endian at odd addresses",
           FRM.dwPeek(A) == 0x11223344 && FRM.wPeek(A + 1) == 0x2233 && FRM.bPeek(A + 3) == 0x11 &&
               FRM.dwPeek(A + 1) == 0x00112233);
    FRM.PokeB(A + 0x100000, 0x5A);
    FRM.PokeB(A, 0xA5);
    vCheck("A20 open: bit 20 selects another byte", FRM.bPeek(A + 0x100000) == 0x5A);

    for (int i = 0; i < 8; i++)
        FRM.PokeB(A + i, (uint8_t)(0x10 + i));
    FRM.CopyBlockB(A, A + 1, 8);
    bool blOk = true;
    for (int i = 0; i < 9; i++)
        blOk = blOk && FRM.bPeek(A + i) == 0x10;
    vCheck("CopyBlockB upwards overlap repeats the first byte", blOk);

    FRM.FillW(A + 0x20, 0xBEEF, 4);
    FRM.FillDW(A + 0x40, 0xCAFEBABE, 4);
    FRM.FillQW(A + 0x60, 0x01234567, 0x89ABCDEF, 2);
    uint32_t dwPos = 0x77, dwVal = 0x77;
    uint16_t wVal = 0x77;
    uint8_t bSrc = 0x77, bTar = 0x77;
    vCheck("pattern W/DW/QW equal", FRM.blComparePatternW(A + 0x20, 4, 0xBEEF, &dwPos, &wVal) &&
                                        FRM.blComparePatternDW(A + 0x40, 4, 0xCAFEBABE, &dwPos, &dwVal) &&
                                        FRM.blComparePatternQW(A + 0x60, 2, 0x01234567, 0x89ABCDEF, &dwPos, &dwVal) &&
                                        dwPos == 0x77 && dwVal == 0x77 && wVal == 0x77);
    FRM.PokeW(A + 0x22, 0x1234);
    vCheck("pattern W difference in the second word",
           !FRM.blComparePatternW(A + 0x20, 4, 0xBEEF, &dwPos, &wVal) && dwPos == A + 0x22 && wVal == 0x1234);
    FRM.PokeDW(A + 0x6C, 0);
    vCheck("pattern QW difference in a high half",
           !FRM.blComparePatternQW(A + 0x60, 2, 0x01234567, 0x89ABCDEF, &dwPos, &dwVal) && dwPos == A + 0x6C &&
               dwVal == 0);

    FRM.CopyBlockDW(A + 0x40, A + 0x80, 4);
    vCheck("CopyBlockDW and blCompareBlockDW equal",
           FRM.blCompareBlockDW(A + 0x40, A + 0x80, 4, &dwPos, &dwVal, &dwVal));
    FRM.CopyBlockB(A + 0x40, A + 0xC0, 16);
    FRM.PokeB(A + 0xC2, 0x00);
    vCheck("blCompareBlockB difference at the third byte",
           !FRM.blCompareBlockB(A + 0x40, A + 0xC0, 16, &dwPos, &bSrc, &bTar) && dwPos == A + 0xC2 && bSrc == 0xFE &&
               bTar == 0x00);
    vCheck("count 0 is an empty range", FRM.blComparePatternB(A + 0xC2, 0, 0xFF, &dwPos, &bSrc));

    // Past FFFFFFFFh addresses continue at 0; only read there (0 is the vector table).
    uint32_t dwWrapped = (uint32_t)FRM.bPeek(0xFFFFFFFE) | (uint32_t)FRM.bPeek(0xFFFFFFFF) << 8 |
                         (uint32_t)FRM.bPeek(0) << 16 | (uint32_t)FRM.bPeek(1) << 24;
    FRM.CopyBlockB(0xFFFFFFFE, A, 4);
    FRM.CopyBlockDW(0xFFFFFFFE, A + 4, 1);
    vCheck("blocks wrap past FFFFFFFFh to 0",
           FRM.dwPeek(A) == dwWrapped && FRM.dwPeek(A + 4) == dwWrapped && FRM.dwPeek(0xFFFFFFFE) == dwWrapped &&
               FRM.wPeek(0xFFFFFFFF) == (uint16_t)(dwWrapped >> 8) &&
               FRM.blComparePatternW(0xFFFFFFFF, 1, (uint16_t)(dwWrapped >> 8), &dwPos, &wVal) &&
               FRM.blCompareBlockDW(0xFFFFFFFE, A, 1, &dwPos, &dwVal, &dwVal));
}

// Only where the disk is small (the QEMU stand-in's RAM disk): write until DOS writes
// fewer bytes than asked; the stream must report it and stop, not retry forever.
void vCheckDiskFull()
{
    enum { CHUNK = 512, CHUNKS_MAX = 32768 };  // 16 MB: more than the RAM disk holds
    static char acChunk[CHUNK];
    FILE *f = fopen("FULL.BIN", "wb");
    int nChunks = 0;
    while (nChunks < CHUNKS_MAX && fwrite(acChunk, 1, CHUNK, f) == CHUNK)
        nChunks++;
    bool blStopped = nChunks < CHUNKS_MAX && ferror(f);
    fputs("more", f);  // dropped at once
    fclose(f);
    vCheck("a full disk ends writing with an error", blStopped && remove("FULL.BIN") == 0);
    f = fopen("AFTER.TXT", "w");
    vCheck("the disk takes files again after the full one is gone", f && fputs("x\n", f) == 0 && fclose(f) == 0);
}

// Calls into the far module and back (farprobe.cpp): the results as direct calls give them.
void vCheckFarCalls()
{
    const char *sz = "far";
    uint64_t qwWant = 0x123456789ABCDEF0ull;
    for (uint32_t d = 7; d > 0; --d)
        qwWant = (qwWant * 3 + d) ^ 0x5A;
    qwWant += 0xBEEF + strlen(sz);
    // 16 crossings at once: as many as the return stack holds
    vCheck("far calls nested 16 deep", qwFarChain(7, 0x123456789ABCDEF0ull, 0xBEEF, sz) == qwWant);
    stFarPair st = stFarSwap(-5, 0x80000001u);
    vCheck("a far function returns a structure", st.dwFirst == 0x7FFFFFFEu && st.nSecond == -5);
}

}  // namespace

uint64_t qwNearChain(uint32_t dwDepth, uint64_t qwAcc, uint16_t w, const char *sz)
{
    return qwFarChain(dwDepth, qwAcc ^ 0x5A, w, sz);
}

int main(int argc, char *argv[])
{
    if (argc == 2 && strcmp(argv[1], "order") == 0) {
        // standard output on the console device must keep its place among direct writes
        printf("first: standard output\n");
        cprintf("second: console\n\r");
        printf("third: standard output\n");
        return 7;
    }
    if (argc == 2 && strcmp(argv[1], "deep") == 0) {
        // 18 crossings: the return stack is full at 16, the run ends with errorlevel 255
        printf("deep: %lu\n", (unsigned long)qwFarChain(8, 0, 0, ""));
        return 7;
    }
    printf("argc=%d\n", argc);
    for (int i = 0; i < argc; i++)
        printf("argv[%d]=[%s]\n", i, argv[i]);
    printf("format [%8lX:  |%02X |%5.1f|%f%%|%ld]\n", (unsigned long)0xB8000, 7, 2.25, 100.0 * 2047 / 2048,
           (long)-123456);
    cprintf("console line\n\r");

    srand(1);
    int nRand = rand();
    vCheck("rand after srand(1)", nRand == 346);
    time_t t = time(nullptr);
    const char *szTime = ctime(&t);
    vCheck("ctime shape", strlen(szTime) == 25 && szTime[3] == ' ' && szTime[7] == ' ' && szTime[10] == ' ' &&
                              szTime[13] == ':' && szTime[16] == ':' && szTime[24] == '\n');
    vCheck("atol", atol(" -42x") == -42 && atol("4294967297") == 1);
    // "nofpu": KVM on a host without unrestricted guest emulates real mode, x87 included
    // it cannot; printf's %f and atof need no FPU, the comparison of doubles here does.
    if (argc < 2 || strcmp(argv[argc - 1], "nofpu") != 0)
        vCheck("atof", atof("2.5e1") == 25.0 && atof("-0.125") == -0.125);
    unsigned long dwHex = 0;
    vCheck("sscanf %lX", sscanf("12G4", "%lX", &dwHex) == 1 && dwHex == 0x12);

    vCheckFarCalls();
    vCheckFiles();
    vCheckMemory();
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "diskfull") == 0)
            vCheckDiskFull();
    printf("failures=%d\n", nFailures);
    return nFailures ? 1 : 7;
}
