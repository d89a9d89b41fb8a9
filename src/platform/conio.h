// conio.h - text console services: an output window, colours, the cursor, formatted
// console output that wraps inside the window, and the keyboard. Built on video.h, so it
// is the same code on DOS and on the simulated PC. Coordinates are 1-based.
#ifndef RZK_PLATFORM_CONIO_H
#define RZK_PLATFORM_CONIO_H

#include <stdint.h>

void window(int left, int top, int right, int bottom);  // confines output, cursor to top left
void textattr(int attr);
void textcolor(int color);       // low four bits of the attribute
void textbackground(int color);  // bits 4..6 of the attribute
void gotoxy(int x, int y);       // relative to the window, like the classic console library
int wherex();                    // relative to the window
int wherey();
void clrscr();  // clears the window in the current attribute, cursor home
// Formatted output at the cursor in the current attribute: wraps at the window's right
// edge, "\n" is one row down (same column), "\r" back to the window's left edge, and
// output below the window's bottom scrolls the window up. Returns the characters written.
int cprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int putch(int c);  // one character in the current attribute, same rules
// A part of a text written there before rewritten in place: nDigits (1 to 8) hex digits
// of the value from window position (x, y) on, which must lie on the window's row; the
// cursor stays where it is.
void vConsoleHexAt(int x, int y, uint32_t dwValue, unsigned nDigits);
int kbhit();  // nonzero when a key is waiting (it stays waiting)
int getch();  // key without echo; extended keys give 0, then the scan code;
              // Ctrl-C and Ctrl-Break give 27, as Esc

#endif
