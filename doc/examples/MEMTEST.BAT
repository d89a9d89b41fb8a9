@ECHO OFF
REM MEMTEST.BAT - tests all memory above 1 MB unattended: RZ-K /MT writes
REM and reads every double word the BIOS memory map calls usable RAM with
REM the address pattern, March C- and random data, one whole pass, and
REM ends by itself. An error names the address, the bits and, where the
REM firmware maps its modules, the module (slot and locator). A record
REM line goes to MEMTEST.LOG (RZ-K.TXT 3.13 and 9.4). The tested memory
REM keeps test data afterwards. Add "-u" to test with the caches off, and
REM "-pass N" or "-min M" for a longer test.
REM
REM Tested: on the simulated PC with 8 MB it must reach PASS, and with a
REM faulty bit at 200000h it must reach FAIL.
RZ-K -nl /MT -seed 1 -log MEMTEST.LOG
IF ERRORLEVEL 1 GOTO FAIL
GOTO PASS
:PASS
ECHO Memory test: PASS
TYPE MEMTEST.LOG
GOTO END
:FAIL
ECHO Memory test: FAIL
TYPE MEMTEST.LOG
:END
