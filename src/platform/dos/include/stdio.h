// stdio.h - the DOS runtime's standard I/O: DOS file handles behind FILE, stdout on
// handle 1 (so DOS redirection works), text mode turning "\n" into "\r\n".
#ifndef RZK_DOS_STDIO_H
#define RZK_DOS_STDIO_H

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RZK_FILE FILE;
extern FILE *const stdin;
extern FILE *const stdout;
extern FILE *const stderr;
#define stdin stdin
#define stdout stdout
#define stderr stderr

#define EOF (-1)
#define BUFSIZ 512
// stdin, stdout, stderr and two files: the program has one file of its own open at a
// time (a restore file, a "-bin" file, the aging log, the result record).
#define FOPEN_MAX 5
#define FILENAME_MAX 128
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2

FILE *fopen(const char *szName, const char *szMode);
int fclose(FILE *pFile);
int fflush(FILE *pFile);
int fgetc(FILE *pFile);
int getc(FILE *pFile);
int getchar(void);
int ungetc(int c, FILE *pFile);
char *fgets(char *pBuffer, int nSize, FILE *pFile);
int fputc(int c, FILE *pFile);
int putc(int c, FILE *pFile);
int putchar(int c);
int fputs(const char *s, FILE *pFile);
int puts(const char *s);
size_t fread(void *pBuffer, size_t nSize, size_t nCount, FILE *pFile);
size_t fwrite(const void *pBuffer, size_t nSize, size_t nCount, FILE *pFile);
int fseek(FILE *pFile, long lOffset, int nWhence);
long ftell(FILE *pFile);
void rewind(FILE *pFile);
int feof(FILE *pFile);
int ferror(FILE *pFile);
void clearerr(FILE *pFile);
int remove(const char *szName);

int printf(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));
int fprintf(FILE *pFile, const char *szFormat, ...) __attribute__((format(printf, 2, 3)));
int sprintf(char *pBuffer, const char *szFormat, ...) __attribute__((format(printf, 2, 3)));
int snprintf(char *pBuffer, size_t nSize, const char *szFormat, ...) __attribute__((format(printf, 3, 4)));
int vprintf(const char *szFormat, va_list ap);
int vfprintf(FILE *pFile, const char *szFormat, va_list ap);
int vsprintf(char *pBuffer, const char *szFormat, va_list ap);
int vsnprintf(char *pBuffer, size_t nSize, const char *szFormat, va_list ap);
int sscanf(const char *szText, const char *szFormat, ...) __attribute__((format(scanf, 2, 3)));
int vsscanf(const char *szText, const char *szFormat, va_list ap);

#ifdef __cplusplus
}
#endif

#endif
