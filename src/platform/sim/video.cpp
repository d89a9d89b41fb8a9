// video.cpp - the video BIOS of the simulated PC over the text screen at B8000h: cursor,
// cursor shape, INT 10h 09h, direct cell writes, INT 10h 06h scrolling and the teletype
// output DOS uses for the console. Nothing here can fail; positions off the screen are
// ignored as the BIOS ignores them.
#include "platform/video.h"

#include "platform/sim/sim.h"

#include <cstring>

namespace sim {

namespace {

uint32_t cell_addr(int col, int row) { return SCREEN_BASE + 2u * (row * SCREEN_COLS + col); }

// Cells go straight into the screen's buffer when it is all RAM (as it is but on a
// machine description that covers it), else through the memory's own writes.
void put(int col, int row, uint8_t ch, uint8_t attr)
{
    Memory &mem = machine().mem;
    if (uint8_t *scr = mem.screen()) {
        uint8_t *cell = scr + 2u * (row * SCREEN_COLS + col);
        cell[0] = ch;
        cell[1] = attr;
        return;
    }
    uint8_t cell[2] = {ch, attr};
    mem.load(cell_addr(col, row), cell, 2);
}

void scroll_up(int left, int top, int right, int bottom, int lines, uint8_t attr)
{
    if (right >= SCREEN_COLS) right = SCREEN_COLS - 1;
    if (bottom >= SCREEN_ROWS) bottom = SCREEN_ROWS - 1;
    if (left > right || top > bottom) return;
    int height = bottom - top + 1;
    if (lines == 0 || lines >= height) lines = height;  // 0 (or too many) clears it
    Machine &m = machine();
    if (uint8_t *scr = m.mem.screen()) {
        const size_t width = 2u * (right - left + 1);
        for (int row = top; row <= bottom; ++row) {
            uint8_t *to = scr + 2u * (row * SCREEN_COLS + left);
            int from = row + lines;
            if (from <= bottom) {
                std::memmove(to, scr + 2u * (from * SCREEN_COLS + left), width);
            } else {
                for (size_t i = 0; i < width; i += 2) {
                    to[i] = ' ';
                    to[i + 1] = attr;
                }
            }
        }
        return;
    }
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col) {
            int from = row + lines;
            if (from <= bottom)
                put(col, row, m.cell_char(col, from), m.cell_attr(col, from));
            else
                put(col, row, ' ', attr);
        }
}

// Code page 437 in UTF-8; 00h shows as a blank.
const char *const CP437[256] = {
    " ", "☺", "☻", "♥", "♦",  "♣", "♠", "•", "◘", "○", "◙", "♂", "♀",  "♪",      "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
    "▬", "↨", "↑", "↓", "→",  "←", "∟", "↔", "▲", "▼", " ", "!", "\"", "#",      "$", "%", "&", "'", "(", ")", "*", "+",
    ",", "-", ".", "/", "0",  "1", "2", "3", "4", "5", "6", "7", "8",  "9",      ":", ";", "<", "=", ">", "?", "@", "A",
    "B", "C", "D", "E", "F",  "G", "H", "I", "J", "K", "L", "M", "N",  "O",      "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "[", "\\", "]", "^", "_", "`", "a", "b", "c", "d",  "e",      "f", "g", "h", "i", "j", "k", "l", "m",
    "n", "o", "p", "q", "r",  "s", "t", "u", "v", "w", "x", "y", "z",  "{",      "|", "}", "~", "⌂", "Ç", "ü", "é", "â",
    "ä", "à", "å", "ç", "ê",  "ë", "è", "ï", "î", "ì", "Ä", "Å", "É",  "æ",      "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö",
    "Ü", "¢", "£", "¥", "₧",  "ƒ", "á", "í", "ó", "ú", "ñ", "Ñ", "ª",  "º",      "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤",  "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝",  "╜",      "╛", "┐", "└", "┴", "┬", "├", "─", "┼",
    "╞", "╟", "╚", "╔", "╩",  "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥",  "╙",      "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█",
    "▄", "▌", "▐", "▀", "α",  "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ",  "Θ",      "Ω", "δ", "∞", "φ", "ε", "∩", "≡", "±",
    "≥", "≤", "⌠", "⌡", "÷",  "≈", "°", "∙", "·", "√", "ⁿ", "²", "■",  "\u00A0",
};

}  // namespace

const char *cp437_utf8(uint8_t c) { return CP437[c]; }

uint8_t Machine::cell_char(int col, int row) const { return mem.peek(cell_addr(col, row)); }
uint8_t Machine::cell_attr(int col, int row) const { return mem.peek(cell_addr(col, row) + 1); }

std::string Machine::screen_line(int row) const
{
    std::string s;
    for (int col = 0; col < SCREEN_COLS; ++col) s += CP437[cell_char(col, row)];
    return s;
}

// INT 10h 0Eh in a text mode: the character goes in with the cell's attribute unchanged;
// a line feed at the bottom scrolls the whole screen with light grey blanks.
void Machine::teletype(uint8_t c)
{
    switch (c) {
    case '\a': return;
    case '\b':
        if (cursor_col) --cursor_col;
        return;
    case '\r': cursor_col = 0; return;
    case '\n': break;
    default:
        put(cursor_col, cursor_row, c, cell_attr(cursor_col, cursor_row));
        if (++cursor_col < SCREEN_COLS) return;
        cursor_col = 0;
        break;
    }
    if (++cursor_row < SCREEN_ROWS) return;
    cursor_row = SCREEN_ROWS - 1;
    scroll_up(0, 0, SCREEN_COLS - 1, SCREEN_ROWS - 1, 1, 0x07);
}

}  // namespace sim

void vVideoGetCursor(uint8_t *pbCol, uint8_t *pbRow)
{
    *pbCol = sim::machine().cursor_col;
    *pbRow = sim::machine().cursor_row;
}

void vVideoSetCursor(uint8_t bCol, uint8_t bRow)
{
    sim::machine().cursor_col = bCol;
    sim::machine().cursor_row = bRow;
}

void vVideoSetCursorShape(uint8_t bStart, uint8_t bEnd)
{
    sim::machine().cursor_start = bStart;
    sim::machine().cursor_end = bEnd;
}

void vVideoWriteCharAttr(uint8_t bChar, uint8_t bAttr, uint16_t wCount)
{
    sim::Machine &m = sim::machine();
    // From the cursor on, row after row, up to the last cell of the screen.
    for (int at = m.cursor_row * SCREEN_COLS + m.cursor_col; wCount && at < SCREEN_COLS * SCREEN_ROWS; --wCount, ++at)
        sim::put(at % SCREEN_COLS, at / SCREEN_COLS, bChar, bAttr);
}

void vVideoPutCell(uint8_t bCol, uint8_t bRow, uint8_t bChar, uint8_t bAttr)
{
    if (bCol < SCREEN_COLS && bRow < SCREEN_ROWS) sim::put(bCol, bRow, bChar, bAttr);
}

void vVideoPutCells(uint8_t bCol, uint8_t bRow, const char *pText, int nCount, uint8_t bAttr)
{
    for (int i = 0; i < nCount && bCol + i < SCREEN_COLS; ++i)
        vVideoPutCell(static_cast<uint8_t>(bCol + i), bRow, static_cast<uint8_t>(pText[i]), bAttr);
}

void vVideoPutHex(uint8_t bCol, uint8_t bRow, uint32_t dwValue, uint8_t bDigits, uint8_t bAttr)
{
    char text[8];
    if (bDigits > 8 || bCol + bDigits > SCREEN_COLS) return;  // not a call the program makes
    for (int i = bDigits - 1; i >= 0; --i, dwValue >>= 4) text[i] = "0123456789ABCDEF"[dwValue & 15];
    vVideoPutCells(bCol, bRow, text, bDigits, bAttr);
}

void vVideoScrollUp(uint8_t bLeft, uint8_t bTop, uint8_t bRight, uint8_t bBottom, uint8_t bLines, uint8_t bAttr)
{
    sim::scroll_up(bLeft, bTop, bRight, bBottom, bLines, bAttr);
}
