// function.cpp - the console output object: every positioned or coloured character, the
// screen save of "-nd", hexadecimal argument parsing and the big digits go through here.
// Nothing here fails loudly except the screen save, which says so on the screen.
#include "function/function.h"

#include <stdio.h>
#include <string.h>

#include "platform/conio.h"
#include "platform/farmem.h"
#include "platform/video.h"

// Scan lines within the character cell, counted from the top; CursorOn passes them to CursorType.
enum { CURSOR_LINE_START = 14, CURSOR_LINE_END = 15 };

// Glyph rows, top first, 7 cells each: DBh is the full block of code page 437.
#define B "\xDB"
// clang-format off
static const char acGlyph[BIG_GLYPHS][BIG_GLYPH_SIZE] = {
    B B B B B B B   B B " " " " " " B B   B B " " " " " " B B   B B " " " " " " B B   B B B B B B B,  // 0
    " " " " B B " " " " " "   " " " " B B " " " " " "   " " " " B B " " " " " "   " " " " B B " " " " " "   " " " " B B " " " " " ",  // 1
    B B B B B B B   " " " " " " " " " " B B   B B B B B B B   B B " " " " " " " " " "   B B B B B B B,  // 2
    B B B B B B B   " " " " " " " " " " B B   B B B B B B B   " " " " " " " " " " B B   B B B B B B B,  // 3
    B B " " " " " " B B   B B " " " " " " B B   B B B B B B B   " " " " " " " " " " B B   " " " " " " " " " " B B,  // 4
    B B B B B B B   B B " " " " " " " " " "   B B B B B B B   " " " " " " " " " " B B   B B B B B B B,  // 5
    B B B B B B B   B B " " " " " " " " " "   B B B B B B B   B B " " " " " " B B   B B B B B B B,  // 6
    B B B B B B B   " " " " " " " " " " B B   " " " " " " " " " " B B   " " " " " " " " " " B B   " " " " " " " " " " B B,  // 7
    B B B B B B B   B B " " " " " " B B   B B B B B B B   B B " " " " " " B B   B B B B B B B,  // 8
    B B B B B B B   B B " " " " " " B B   B B B B B B B   " " " " " " " " " " B B   B B B B B B B,  // 9
    " " " " B B B " " " "   " " B B " " B B " "   B B " " " " " " B B   B B B B B B B   B B " " " " " " B B,  // A
    B B " " " " " " " " " "   B B " " " " " " " " " "   B B B B B B B   B B " " " " " " B B   B B B B B B B,  // b
    B B B B B B B   B B " " " " " " " " " "   B B " " " " " " " " " "   B B " " " " " " " " " "   B B B B B B B,  // C
    " " " " " " " " " " B B   " " " " " " " " " " B B   B B B B B B B   B B " " " " " " B B   B B B B B B B,  // d
    B B B B B B B   B B " " " " " " " " " "   B B B B B B B   B B " " " " " " " " " "   B B B B B B B,  // E
    B B B B B B B   B B " " " " " " " " " "   B B B B B B B   B B " " " " " " " " " "   B B " " " " " " " " " ",  // F
    "       " "       " "  ---  " "       " "       ",                                                   // minus
    "       " "   " B "   " "       " "   " B "   " "       ",                                         // colon
    "       " "       " "       " "       " "       ",                                                   // blank
};
// clang-format on
#undef B

obj_Function::obj_Function()
{
    // Kept as a linear address; the screen copies shift it right by 4 to get the segment, B8000h
    // giving B800h.
    TextRAMAddress = 0xB8000;
    for (int n = 0; n < BIG_GLYPHS; n++)
        memcpy(display_pattern[n], acGlyph[n], BIG_GLYPH_SIZE);
    forTN4UI = FALSE;
    SetPrintfMode(CONSOLE);
}

// The sign of location picks the column: 0 centres, positive ends the text in column 80, negative
// takes x as given. In the first two cases x is ignored.
void obj_Function::PrintStr(int x, int y, const char *s, int location, unsigned char color)
{
    int nLength = (int)strlen(s);
    int nStart;

    if (location == 0)
        nStart = (80 - nLength) / 2;
    else if (location > 0)
        nStart = 81 - nLength;
    else
        nStart = x;
    // Text too long for the row gives a start of 0 or less: 80 characters centred give (80 - 80) /
    // 2 = 0. It then starts in column 1.
    if (nStart < 1)
        nStart = 1;
    PutString(nStart, y, s, color);
}

// Places the cursor anew for each character. There is no wrap to the next row: PrintCh clamps the
// column, so characters past the right edge all land in the last one.
void obj_Function::PutString(int x, int y, const char *s, unsigned char color)
{
    int nLength = (int)strlen(s);

    for (int i = 0; i < nLength; i++)
        PrintCh(x + i, y, s[i], color, 1);
}

// Coordinates count from 1 and are clamped to the screen, while the video calls count from 0,
// hence the subtraction once the range is certain.
void obj_Function::PrintCh(int x, int y, char c, unsigned char color, int count)
{
    if (x < 1)
        x = 1;
    if (x > SCREEN_COLS)
        x = SCREEN_COLS;
    if (y < 1)
        y = 1;
    if (y > SCREEN_ROWS)
        y = SCREEN_ROWS;
    vVideoSetCursor((uint8_t)(x - 1), (uint8_t)(y - 1));
    // In this mode characters go out through printf, so color has no effect.
    if (forTN4UI) {
        for (int i = 0; i < count; i++)
            printf("%c", c);
    } else if (count > 0) {
        // The count > 0 test matters because of the cast: -1 would become 65535 repetitions.
        vVideoWriteCharAttr((uint8_t)c, color, (uint16_t)count);
    }
}

void obj_Function::CursorType(int start, int end)
{
    vVideoSetCursorShape((uint8_t)start, (uint8_t)end);
}

void obj_Function::CursorOn()
{
    CursorType(CURSOR_LINE_START, CURSOR_LINE_END);
}

// A start line above the end line hides the cursor.
void obj_Function::CursorOff()
{
    CursorType(1, 0);
}

void obj_Function::cls()
{
    if (forTN4UI)
        return;
    // clrscr fills the screen with the current text attribute, so both colours must be set before
    // it.
    textbackground(0);
    textcolor(7);
    clrscr();
}

// Copies the text screen into a far heap block owned by slot n, to be put back by RestoreScreen.
// With forTN4UI set it reports success without saving anything.
Boolean obj_Function::blSaveScreen(signed char n)
{
    if (forTN4UI)
        return TRUE;
    if (n < 0 || n >= SCREEN_SAVE_SLOTS)
        return FALSE;
    if (TextBuffer[n] != 0) {  // a slot owns one block: drop the older copy
        farfree(TextBuffer[n]);
        TextBuffer[n] = 0;
    }
    uint32_t dwBlock = farmalloc(SCREEN_BYTES);
    if (dwBlock == 0) {
        // The slot is already 0 here, so a later RestoreScreen of it copies nothing.
        cls();
        printf("Memory allocation ERROR, Call VQ ...\n");
        getch();
        return FALSE;
    }
    TextBuffer[n] = dwBlock;
    // Only segments are passed, with offset 0, so the block must start on a paragraph boundary;
    // the shift drops the low four bits of its address.
    movedata((uint16_t)(TextRAMAddress >> 4), 0, (uint16_t)(dwBlock >> 4), 0, SCREEN_BYTES);
    return TRUE;
}

// A saved screen can be restored once: its block is freed and the slot zeroed, so a second call
// for the same slot only hides the cursor.
void obj_Function::RestoreScreen(signed char n)
{
    if (forTN4UI)
        return;
    if (n >= 0 && n < SCREEN_SAVE_SLOTS && TextBuffer[n] != 0) {
        movedata((uint16_t)(TextBuffer[n] >> 4), 0, (uint16_t)(TextRAMAddress >> 4), 0, SCREEN_BYTES);
        farfree(TextBuffer[n]);
        TextBuffer[n] = 0;
    }
    CursorOff();
}

// Holds a single position, so a second call replaces the first. Storing it from 1 lets RestoreXY
// reject values below 1.
void obj_Function::SaveXY()
{
    uint8_t bCol, bRow;

    vVideoGetCursor(&bCol, &bRow);
    iSaveX = (int16_t)(bCol + 1);
    iSaveY = (int16_t)(bRow + 1);
}

void obj_Function::RestoreXY()
{
    if (iSaveX >= 1 && iSaveY >= 1)
        vVideoSetCursor((uint8_t)(iSaveX - 1), (uint8_t)(iSaveY - 1));
}

void obj_Function::PrintTeamTitle()
{
    // Location 1 right-aligns, so the 1 given for x is unused: 11 letters start at 81 - 11 = 70.
    PrintStr(1, 2, "Diagnostics", 1, 8);
}

// Returns -1 for any other character, the terminating NUL included, which is what ends the loop in
// atoh.
static int nHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static Boolean blSpace(char c)
{
    return blOf(c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r');
}

// What both number conversions accept before the digits: white space and one sign.
static const char *szSkipBlanksAndSign(const char *s, Boolean *pblNegative)
{
    *pblNegative = FALSE;
    while (blSpace(*s))
        s++;
    // Only one sign is taken: "--5" leaves "-5", where the digit loops stop at once and the result
    // is 0.
    if (*s == '+' || *s == '-') {
        *pblNegative = blOf(*s == '-');
        s++;
    }
    return s;
}

// The "%lX" input conversion: white space, an optional sign, an optional 0x or 0X, hex
// digits up to the first other character. A longer number keeps its low 32 bits; a minus
// sign negates modulo 2^32; text without a hexadecimal number gives 0.
uint32_t obj_Function::atoh(const char *s)
{
    uint32_t dwValue = 0;
    Boolean blNegative;

    if (s == 0)
        return 0;
    s = szSkipBlanksAndSign(s, &blNegative);
    // The prefix is skipped only when a hex digit follows. "0x1F" gives 1Fh, while "0xg" is read
    // as the digit 0 ending at the x.
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && nHexDigit(s[2]) >= 0)
        s += 2;
    // Each shift pushes the oldest digit out at the top: "123456789" ends as 23456789h.
    for (int nDigit; (nDigit = nHexDigit(*s)) >= 0; s++)
        dwValue = (dwValue << 4) | (uint32_t)nDigit;
    return blNegative ? (uint32_t)(0u - dwValue) : dwValue;
}

// Draws glyph n with its top left cell at x, y: 0 to 15 are the hex digits, then minus, colon and
// blank. Other values draw nothing. Unlike PrintCh, it doesn't clamp the position.
void obj_Function::DisplayBigWord(int x, int y, int n)
{
    if (n < 0 || n >= BIG_GLYPHS)
        return;
    for (int r = 0; r < BIG_GLYPH_ROWS; r++) {
        for (int c = 0; c < BIG_GLYPH_COLS; c++) {
            gotoxy(x + c, y + r);
            putch(display_pattern[n][r * BIG_GLYPH_COLS + c]);
        }
    }
}

// Decimal counterpart of atoh, stopping at the first other character, so "0x10" gives 0. The sum
// is unsigned because signed overflow is undefined; too long a number wraps modulo 2^32,
// "4294967295" giving -1.
int32_t lAtol(const char *s)
{
    uint32_t dwValue = 0;
    Boolean blNegative;

    if (s == 0)
        return 0;
    s = szSkipBlanksAndSign(s, &blNegative);
    for (; *s >= '0' && *s <= '9'; s++)
        dwValue = dwValue * 10u + (uint32_t)(*s - '0');
    return (int32_t)(blNegative ? 0u - dwValue : dwValue);
}
