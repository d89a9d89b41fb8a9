// video.h - the video BIOS and text screen services the console layer stands on.
// Coordinates here are 0-based (column 0..79, row 0..24), as the BIOS counts them.
// DOS: INT 10h and direct writes to B800h. Simulated PC: the cell model at B8000h.
#ifndef RZK_PLATFORM_VIDEO_H
#define RZK_PLATFORM_VIDEO_H

#include <stdint.h>

enum { SCREEN_COLS = 80, SCREEN_ROWS = 25, SCREEN_BYTES = SCREEN_COLS * SCREEN_ROWS * 2 };

void vVideoGetCursor(uint8_t *pbCol, uint8_t *pbRow);     // page 0 (INT 10h 03h's bytes)
void vVideoSetCursor(uint8_t bCol, uint8_t bRow);         // INT 10h 02h, page 0
void vVideoSetCursorShape(uint8_t bStart, uint8_t bEnd);  // INT 10h 01h
// INT 10h 09h: character and attribute `wCount` times from the cursor on; the cursor stays.
void vVideoWriteCharAttr(uint8_t bChar, uint8_t bAttr, uint16_t wCount);
// One cell of the text screen, written directly (no BIOS call, cursor untouched).
void vVideoPutCell(uint8_t bCol, uint8_t bRow, uint8_t bChar, uint8_t bAttr);
// nCount cells of one row from bCol on, the characters of pText with bAttr, as that many
// vVideoPutCell calls would write them (cells off the screen are left out).
void vVideoPutCells(uint8_t bCol, uint8_t bRow, const char *pText, int nCount, uint8_t bAttr);
// bDigits (1 to 8) hex digits of dwValue, capitals, from bCol on: the cells vVideoPutCells
// would write for that text, which must lie on the screen's row.
void vVideoPutHex(uint8_t bCol, uint8_t bRow, uint32_t dwValue, uint8_t bDigits, uint8_t bAttr);
// INT 10h 06h: scroll the rectangle up by bLines (0 clears it), filling with bAttr blanks.
void vVideoScrollUp(uint8_t bLeft, uint8_t bTop, uint8_t bRight, uint8_t bBottom, uint8_t bLines, uint8_t bAttr);

// Keyboard (INT 16h). blKbdHit and wKbdPeek leave the key in the buffer. Keys are the
// BIOS's words: scan code in the high byte, ASCII in the low byte.
bool blKbdHit();
uint16_t wKbdPeek();  // the key at the buffer's head, as stored; call only after blKbdHit
// The next key, waiting for one: the enhanced read (INT 16h 10h) when blEnhanced, else
// the basic one (00h), which on some BIOSes drops the keys it does not know (F11, F12).
uint16_t wKbdRead(bool blEnhanced = false);

#endif
