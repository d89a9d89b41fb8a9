@ECHO OFF
REM STATION.BAT - the production checks of one board, run by AUTOEXEC.BAT
REM when the station floppy boots. Each check appends its record line to
REM A:\RESULTS.TXT ("-log", RZ-K.TXT 3.13). The banner at the end says PASS
REM or FAIL, and the batch ends with errorlevel 0 on PASS, 255 on FAIL.
REM
REM Change the numbers for your boards (RZ-K.TXT chapters 4 and 14):
REM - the memory size: the BIOS memory map's size must lie in 2000-2100 MB;
REM - the DIMM checks: slot 1 holds 8192 MB and runs at 2666 MHz (RZ-K -4UI
REM   /S lists the slots with their numbers);
REM - the memory test: all memory above 1 MB that the BIOS memory map
REM   calls usable RAM (or, with an XMS driver loaded, what it hands out),
REM   one pass of the address pattern, March C- and random data; it ends by
REM   itself (seconds a GB on a current PC) and leaves test data in memory;
REM - the write and read above 1 MB: 64 KB at 16 MB filled with a pattern
REM   and compared (the fill's output goes to NUL: the screen is slow).
REM Add a line per check: the RZ-K line with "-log A:\RESULTS.TXT", then
REM IF ERRORLEVEL 1 SET STATION=FAIL and an ECHO of what failed.
REM Rehearse it before it goes to the line:
REM   rz-k-sim --machine BOARD.MACHINE --batch STATION.BAT
REM No angle brackets in these remarks: some shells take them for
REM redirections even after REM.
SET STATION=PASS
ECHO Station checks, results in A:\RESULTS.TXT
RZ-K -nl -t 1 -s 2000 2100 /S -log A:\RESULTS.TXT
IF ERRORLEVEL 1 SET STATION=FAIL
IF ERRORLEVEL 1 ECHO Memory size: FAIL
RZ-K -nl /CM 1 8192 -log A:\RESULTS.TXT
IF ERRORLEVEL 1 SET STATION=FAIL
IF ERRORLEVEL 1 ECHO DIMM slot 1 size: FAIL
RZ-K -nl /CS 1 2666 -log A:\RESULTS.TXT
IF ERRORLEVEL 1 SET STATION=FAIL
IF ERRORLEVEL 1 ECHO DIMM slot 1 speed: FAIL
RZ-K -nl /MT -log A:\RESULTS.TXT
IF ERRORLEVEL 1 SET STATION=FAIL
IF ERRORLEVEL 1 ECHO Memory test above 1 MB: FAIL
RZ-K -nl /FD 1000000 5AA55AA5 4000 -log A:\RESULTS.TXT > NUL
RZ-K -nl /CPD 1000000 5AA55AA5 4000 -log A:\RESULTS.TXT
IF ERRORLEVEL 1 SET STATION=FAIL
IF ERRORLEVEL 1 ECHO Write and read at 16 MB: FAIL
REM The batch's own errorlevel: a compare of a byte with itself gives 0,
REM a read without a check 255.
IF "%STATION%"=="FAIL" GOTO FAIL
ECHO.
ECHO ==================== STATION: PASS ====================
RZ-K -nl /C 0 0 1 > NUL
GOTO END
:FAIL
ECHO.
ECHO #################### STATION: FAIL ####################
ECHO Lines of A:\RESULTS.TXT with RESULT=FAIL or ERROR name the failed checks.
RZ-K -nl /RB 0 > NUL
:END
