// strings.h - case-insensitive comparisons (declared with string.h's other functions).
#ifndef RZK_DOS_STRINGS_H
#define RZK_DOS_STRINGS_H
#include <string.h>
#endif
