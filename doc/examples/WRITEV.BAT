@ECHO OFF
REM WRITEV.BAT - writes patterns at 16 MB (1000000h) and reads them back.
REM
REM A write, a fill or a dump always ends with errorlevel 255: it checks
REM nothing. The read with "-cd" (check data) or the pattern compare after
REM it is what decides, so every IF ERRORLEVEL here follows a check.
REM
REM Tested under DOSBox: with 32 MB of memory it must reach PASS, with 16 MB
REM (nothing at 16 MB: the bytes read back as 00) it must reach FAIL.
RZ-K -nl /WD 1000000 55AA55AA
RZ-K -nl /RD 1000000 -cd 55AA55AA
IF ERRORLEVEL 1 GOTO FAIL
RZ-K -nl /WD 1000000 AA55AA55
RZ-K -nl /RD 1000000 -cd AA55AA55
IF ERRORLEVEL 1 GOTO FAIL
RZ-K -nl /FB 1000100 5A 100
RZ-K -nl /CPB 1000100 5A 100
IF ERRORLEVEL 1 GOTO FAIL
GOTO PASS
:PASS
ECHO Write and verify: PASS
GOTO END
:FAIL
ECHO Write and verify: FAIL
:END
