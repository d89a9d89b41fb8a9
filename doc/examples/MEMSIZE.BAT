@ECHO OFF
REM MEMSIZE.BAT - the installed memory must be between 2000 and 2100 MB,
REM as the BIOS memory map (INT 15h E820h, "-t 1") reports it.
REM
REM The E820h map counts the memory the BIOS hands to the system; some of a
REM module's memory is kept by the board (graphics, firmware), so a range is
REM safer than an exact size. Use "-t 5" (SMBIOS type 17, the modules) to
REM check the installed modules instead.
REM
REM Tested: under DOSBox it must reach FAIL (DOSBox's BIOS has no E820h: the
REM size found is 0). Because DOSBox has no E820h, the tests also run these
REM same command lines on the QEMU stand-in and on the simulated PC with
REM 2048 MB (must reach PASS) and with 1024 MB (must reach FAIL).
RZ-K -nl -t 1 -s 2000 2100 /S
IF ERRORLEVEL 1 GOTO FAIL
GOTO PASS
:PASS
ECHO Memory size: PASS
GOTO END
:FAIL
ECHO Memory size: FAIL
:END
