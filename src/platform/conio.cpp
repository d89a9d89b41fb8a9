// conio.cpp - the text console over the video BIOS seam: an output window, the text
// attribute, the cursor (kept in the BIOS cursor, so DOS's teletype output and ours share
// it), formatted output that wraps and scrolls inside the window, and the keyboard.
// Same code for DOS and the simulated PC; the calls report nothing but their results.
#include "platform/conio.h"

#include <stdarg.h>
#include <stdio.h>

#include "platform/video.h"

namespace {

enum { CPRINTF_BUFFER = 512 };  // longest formatted console text, terminator included

// The window, 0-based and inclusive; the whole screen until window() narrows it.
uint8_t gbWinLeft = 0, gbWinTop = 0, gbWinRight = SCREEN_COLS - 1, gbWinBottom = SCREEN_ROWS - 1;
uint8_t gbTextAttr = 0x07;
int gnPendingScan = -1;  // second half of an extended key, for the next getch

// The classic console library's rule, character by character: the cursor advances after
// each printable character and wraps as soon as it passes the right edge, so a text of
// exactly the window's width ends at the left edge of the next row; "\n" only moves down.
void vWriteConsole(const char *s, int n)
{
    uint8_t bCol, bRow;
    vVideoGetCursor(&bCol, &bRow);
    int col = bCol, row = bRow;
    for (int i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '\a': break;
        case '\b':
            if (col > gbWinLeft)
                --col;
            break;
        case '\n': ++row; break;
        case '\r': col = gbWinLeft; break;
        default: {
            // The printable characters up to the window's right edge go out as one run;
            // a row below the window takes one character, then scrolls, as before.
            int k = i + 1, nEnd = k;
            if (row <= gbWinBottom && col < gbWinRight)
                nEnd = n < i + 1 + (gbWinRight - col) ? n : i + 1 + (gbWinRight - col);
            for (unsigned char d; k < nEnd && ((d = static_cast<unsigned char>(s[k])) > '\r' ||
                                               (d != '\a' && d != '\b' && d != '\n' && d != '\r'));)
                ++k;
            vVideoPutCells(static_cast<uint8_t>(col), static_cast<uint8_t>(row), s + i, k - i, gbTextAttr);
            col += k - i;
            i = k - 1;
            break;
        }
        }
        if (col > gbWinRight) {
            col = gbWinLeft;
            ++row;
        }
        if (row > gbWinBottom) {
            vVideoScrollUp(gbWinLeft, gbWinTop, gbWinRight, gbWinBottom, 1, gbTextAttr);
            row = gbWinBottom;
        }
    }
    vVideoSetCursor(static_cast<uint8_t>(col), static_cast<uint8_t>(row));
}

}  // namespace

// Coordinates that do not make a window on the screen are ignored, as before.
void window(int left, int top, int right, int bottom)
{
    if (left < 1 || top < 1 || right > SCREEN_COLS || bottom > SCREEN_ROWS || left > right || top > bottom)
        return;
    gbWinLeft = static_cast<uint8_t>(left - 1);
    gbWinTop = static_cast<uint8_t>(top - 1);
    gbWinRight = static_cast<uint8_t>(right - 1);
    gbWinBottom = static_cast<uint8_t>(bottom - 1);
    gotoxy(1, 1);
}

void textattr(int attr)
{
    gbTextAttr = static_cast<uint8_t>(attr);
}

// The colour keeps the blink bit (colour + 128), the background keeps it too.
void textcolor(int color)
{
    gbTextAttr = static_cast<uint8_t>((gbTextAttr & 0x70) | (color & 0x8F));
}
void textbackground(int color)
{
    gbTextAttr = static_cast<uint8_t>((gbTextAttr & 0x8F) | ((color << 4) & 0x70));
}

// A position outside the window is ignored.
void gotoxy(int x, int y)
{
    int col = gbWinLeft + x - 1, row = gbWinTop + y - 1;
    if (col < gbWinLeft || col > gbWinRight || row < gbWinTop || row > gbWinBottom)
        return;
    vVideoSetCursor(static_cast<uint8_t>(col), static_cast<uint8_t>(row));
}

void vConsoleHexAt(int x, int y, uint32_t dwValue, unsigned nDigits)
{
    vVideoPutHex(static_cast<uint8_t>(gbWinLeft + x - 1), static_cast<uint8_t>(gbWinTop + y - 1), dwValue,
                 static_cast<uint8_t>(nDigits), gbTextAttr);
}

int wherex()
{
    uint8_t bCol, bRow;
    vVideoGetCursor(&bCol, &bRow);
    return bCol - gbWinLeft + 1;
}

int wherey()
{
    uint8_t bCol, bRow;
    vVideoGetCursor(&bCol, &bRow);
    return bRow - gbWinTop + 1;
}

void clrscr()
{
    vVideoScrollUp(gbWinLeft, gbWinTop, gbWinRight, gbWinBottom, 0, gbTextAttr);
    gotoxy(1, 1);
}

int cprintf(const char *format, ...)
{
    char cBuffer[CPRINTF_BUFFER];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(cBuffer, sizeof cBuffer, format, args);
    va_end(args);
    if (n < 0)
        return n;
    if (n >= CPRINTF_BUFFER)
        n = CPRINTF_BUFFER - 1;  // the rest is cut, never overrun
    vWriteConsole(cBuffer, n);
    return n;
}

int putch(int c)
{
    char ch = static_cast<char>(c);
    vWriteConsole(&ch, 1);
    return c & 0xFF;
}

int kbhit()
{
    return gnPendingScan >= 0 || blKbdHit() ? 1 : 0;
}

// The keys one Ctrl-C or Ctrl-Break press may leave: the keyboard's own (character 03h,
// or the BIOS's 0000h) and the DOS runtime's stop key 7F1Bh, which its handlers add when
// DOS or the BIOS saw the press (in either order).
static bool blBreakKey(uint16_t wKey)
{
    return wKey == 0 || wKey == 0x7F1B || (wKey & 0xFF) == 0x03;
}

int getch()
{
    if (gnPendingScan >= 0) {
        int scan = gnPendingScan;
        gnPendingScan = -1;
        return scan;
    }
    // A waiting key with a scan code above 84h (F11, F12, ...) is read with the enhanced
    // service: some BIOSes' basic read drops such a key and waits for the next one.
    uint16_t wKey = wKbdRead(blKbdHit() && (wKbdPeek() >> 8) > 0x84);
    // Ctrl-C and Ctrl-Break read as Esc: the key that stops every command that reads
    // keys. The other keys the same press left are read with it, so that none stops the
    // next command (a second aging test) at once.
    if (blBreakKey(wKey)) {
        while (blKbdHit() && blBreakKey(wKbdPeek()))
            wKbdRead();
        return 27;
    }
    if ((wKey & 0xFF) == 0) {  // extended key: 0 now, the scan code next time
        gnPendingScan = wKey >> 8;
        return 0;
    }
    return wKey & 0xFF;
}
