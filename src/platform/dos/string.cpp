// string.cpp - memory and string functions of the DOS runtime. Plain byte loops: the
// data lives in our data segment, and the build forbids the compiler to turn these loops back
// into calls of themselves (-fno-tree-loop-distribute-patterns).
#include <string.h>

namespace {

// Folds only ASCII A to Z, so bytes from 80h up compare by their exact value. Callers cast to
// unsigned char first, which keeps those bytes from arriving as negative numbers.
int nFold(int c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

}  // namespace

void *memcpy(void *pDst, const void *pSrc, size_t n)
{
    char *d = (char *)pDst;
    const char *s = (const char *)pSrc;
    while (n--)
        *d++ = *s++;
    return pDst;
}

void *memmove(void *pDst, const void *pSrc, size_t n)
{
    char *d = (char *)pDst;
    const char *s = (const char *)pSrc;
    // Going upward is right here even when the blocks overlap from below: memcpy reads each source
    // byte before its own writes reach it.
    if (d <= s || d >= s + n)
        return memcpy(pDst, pSrc, n);
    // The destination starts inside the source, so the copy runs from the last byte down. With d =
    // s + 1 and n = 3, s[2] moves first, then s[1], then s[0].
    while (n--)
        d[n] = s[n];
    return pDst;
}

void *memset(void *pDst, int c, size_t n)
{
    char *d = (char *)pDst;
    while (n--)
        *d++ = (char)c;
    return pDst;
}

int memcmp(const void *pA, const void *pB, size_t n)
{
    const unsigned char *a = (const unsigned char *)pA, *b = (const unsigned char *)pB;
    for (; n; n--, a++, b++)
        if (*a != *b)
            return *a - *b;
    return 0;
}

void *memchr(const void *p, int c, size_t n)
{
    const unsigned char *s = (const unsigned char *)p;
    for (; n; n--, s++)
        if (*s == (unsigned char)c)
            return (void *)s;
    return nullptr;
}

size_t strlen(const char *s)
{
    size_t n = 0;
    while (s[n])
        n++;
    return n;
}

char *strcpy(char *pDst, const char *pSrc)
{
    char *d = pDst;
    while ((*d++ = *pSrc++) != '\0') {}
    return pDst;
}

// Pads with zeros up to n, but leaves no terminator when the source has n or more characters:
// "abcd" with n = 3 stores just "abc".
char *strncpy(char *pDst, const char *pSrc, size_t n)
{
    size_t i = 0;
    for (; i < n && pSrc[i]; i++)
        pDst[i] = pSrc[i];
    for (; i < n; i++)
        pDst[i] = '\0';
    return pDst;
}

char *strcat(char *pDst, const char *pSrc)
{
    strcpy(pDst + strlen(pDst), pSrc);
    return pDst;
}

// Writes up to n characters plus a terminator, so pDst needs room for its old length + n + 1
// bytes.
char *strncat(char *pDst, const char *pSrc, size_t n)
{
    char *d = pDst + strlen(pDst);
    while (n-- && *pSrc)
        *d++ = *pSrc++;
    *d = '\0';
    return pDst;
}

int strcmp(const char *a, const char *b)
{
    // Testing *a alone is enough: if b ends first, its zero differs from *a and stops the loop.
    while (*a && *a == *b)
        a++, b++;
    return (unsigned char)*a - (unsigned char)*b;
}

int strncmp(const char *a, const char *b, size_t n)
{
    for (; n; n--, a++, b++)
        if (*a != *b || !*a)
            return (unsigned char)*a - (unsigned char)*b;
    return 0;
}

int strcasecmp(const char *a, const char *b)
{
    while (*a && nFold((unsigned char)*a) == nFold((unsigned char)*b))
        a++, b++;
    return nFold((unsigned char)*a) - nFold((unsigned char)*b);
}

int strncasecmp(const char *a, const char *b, size_t n)
{
    for (; n; n--, a++, b++)
        if (nFold((unsigned char)*a) != nFold((unsigned char)*b) || !*a)
            return nFold((unsigned char)*a) - nFold((unsigned char)*b);
    return 0;
}

char *strchr(const char *s, int c)
{
    for (;; s++) {
        // Compared before the end test, so searching for 0 finds the terminator.
        if (*s == (char)c)
            return (char *)s;
        if (!*s)
            return nullptr;
    }
}

char *strrchr(const char *s, int c)
{
    const char *pFound = nullptr;
    for (;; s++) {
        if (*s == (char)c)
            pFound = s;
        if (!*s)
            return (char *)pFound;
    }
}

char *strstr(const char *s, const char *szFind)
{
    size_t n = strlen(szFind);
    for (; *s; s++)
        if (strncmp(s, szFind, n) == 0)
            return (char *)s;
    // An empty szFind matches at once in the loop, unless s is empty too; that case returns s
    // here.
    return n ? nullptr : (char *)s;
}

size_t strspn(const char *s, const char *szAccept)
{
    size_t n = 0;
    // The s[n] test must stay: strchr finds the terminator of szAccept for a 0, and the scan would
    // run past the end.
    while (s[n] && strchr(szAccept, s[n]))
        n++;
    return n;
}

size_t strcspn(const char *s, const char *szReject)
{
    size_t n = 0;
    while (s[n] && !strchr(szReject, s[n]))
        n++;
    return n;
}
