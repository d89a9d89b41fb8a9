// function.h - class obj_Function, the console output object `pega`: positioned and
// coloured text, cursor shape, screen save and restore, hexadecimal arguments and the
// big digits. Its member forTN4UI selects the plain output variant ("-4UI"), in which
// the character rows go to standard output and the screen is neither cleared, saved
// nor restored.
#ifndef RZK_FUNCTION_H
#define RZK_FUNCTION_H

#include <stdint.h>

#include "types.h"

enum {
    SCREEN_SAVE_SLOTS = 10,
    BIG_GLYPHS = 19,  // 0..15 hexadecimal digits, 16 minus, 17 colon, 18 blank
    BIG_GLYPH_COLS = 7,
    BIG_GLYPH_ROWS = 5,
    BIG_GLYPH_SIZE = BIG_GLYPH_COLS * BIG_GLYPH_ROWS + 1
};

class obj_Function {
public:
    uint32_t TextRAMAddress;                 // B800h:0000h, the colour text screen
    uint32_t TextBuffer[SCREEN_SAVE_SLOTS];  // far blocks of 4000 bytes, 0 = empty
    int16_t iSaveX, iSaveY;
    unsigned char display_pattern[BIG_GLYPHS][BIG_GLYPH_SIZE];
    int16_t iPrintfX, iPrintfY;
    ePrintfMode PrintfMode;
    Boolean forTN4UI;

    obj_Function();
    ~obj_Function() {}

    void PrintStr(int x, int y, const char *s, int location, unsigned char color);
    void PutString(int x, int y, const char *s, unsigned char color);
    void PrintCh(int x, int y, char c, unsigned char color, int count);
    void CursorType(int start, int end);
    void CursorOn();
    void CursorOff();
    void cls();
    Boolean blSaveScreen(signed char n);
    void RestoreScreen(signed char n);
    void SaveXY();
    void RestoreXY();
    void PrintTeamTitle();
    uint32_t atoh(const char *s);
    void DisplayBigWord(int x, int y, int n);
    void SetPrintfMode(ePrintfMode mode) { PrintfMode = mode; }
};

// Decimal arguments: leading white space, an optional sign and digits, like the C
// library's atol on the 16-bit build: a signed 32-bit value that wraps, 0 without digits.
int32_t lAtol(const char *s);

extern obj_Function pega;  // the console output object (rz-k.cpp)

#endif
