// stdlib.h - the DOS runtime's conversions, pseudo-random numbers and process exit.
#ifndef RZK_DOS_STDLIB_H
#define RZK_DOS_STDLIB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
// The smallest maximum the C standard allows: 15 random bits a call, so a wider range needs
// several calls combined.
#define RAND_MAX 32767

int atoi(const char *s);
long atol(const char *s);
double atof(const char *s);
long strtol(const char *s, char **ppEnd, int nBase);
unsigned long strtoul(const char *s, char **ppEnd, int nBase);
double strtod(const char *s, char **ppEnd);
int abs(int n);
long labs(long n);
int rand(void);
void srand(unsigned int nSeed);
int atexit(void (*pfnHandler)(void));
// noreturn lets gcc drop whatever follows a call, so the definition must not come back to its
// caller.
__attribute__((noreturn)) void exit(int nCode);
__attribute__((noreturn)) void abort(void);

#ifdef __cplusplus
}
#endif

#endif
