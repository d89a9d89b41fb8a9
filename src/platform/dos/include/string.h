// string.h - the DOS runtime's memory and string functions (all within our 64 KB data segment).
#ifndef RZK_DOS_STRING_H
#define RZK_DOS_STRING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void *memcpy(void *pDst, const void *pSrc, size_t n);
// Use this one when source and destination overlap; memcpy gives no guarantee then.
void *memmove(void *pDst, const void *pSrc, size_t n);
void *memset(void *pDst, int c, size_t n);
int memcmp(const void *pA, const void *pB, size_t n);
void *memchr(const void *p, int c, size_t n);
size_t strlen(const char *s);
char *strcpy(char *pDst, const char *pSrc);
// Writes no terminating zero when pSrc has n or more characters: "abcd" with n = 4 leaves pDst
// unterminated.
char *strncpy(char *pDst, const char *pSrc, size_t n);
char *strcat(char *pDst, const char *pSrc);
// n limits the characters taken from pSrc, not the size of pDst, which may need strlen(pDst) + n +
// 1 bytes.
char *strncat(char *pDst, const char *pSrc, size_t n);
int strcmp(const char *a, const char *b);
int strncmp(const char *a, const char *b, size_t n);
char *strchr(const char *s, int c);
char *strrchr(const char *s, int c);
char *strstr(const char *s, const char *szFind);
size_t strspn(const char *s, const char *szAccept);
// Without a match this gives strlen(s), the index of the terminating zero.
size_t strcspn(const char *s, const char *szReject);
int strcasecmp(const char *a, const char *b);
int strncasecmp(const char *a, const char *b, size_t n);

#ifdef __cplusplus
}
#endif

#endif
