@ECHO OFF
REM DIMM.BAT - acceptance of a board with two 8192 MB DDR4 modules that run
REM at 2666 MHz, in the board's 1st and 3rd memory slots (of four).
REM
REM Slot numbers are positions in RZ-K's module listing, in SMBIOS order,
REM empty slots counted: run "RZ-K -4UI /S" once on a good board to see
REM which number each slot gets. "/CS" compares the configured (working)
REM speed when the BIOS reports one, else the rated speed.
REM Change the numbers below for your board and modules.
REM
REM Tested: under DOSBox it must reach FAIL (DOSBox has no SMBIOS). Because
REM DOSBox has no SMBIOS, the tests also run these same command lines on the
REM QEMU stand-in and on the simulated PC, with tables where the batch must
REM reach PASS and tables where it must reach FAIL (a 4096 MB module, an
REM empty slot, a module at 2400 MHz).
RZ-K -nl /CM 1 8192
IF ERRORLEVEL 1 GOTO FAIL
RZ-K -nl /CM 3 8192
IF ERRORLEVEL 1 GOTO FAIL
RZ-K -nl /CS 1 2666
IF ERRORLEVEL 1 GOTO FAIL
RZ-K -nl /CS 3 2666
IF ERRORLEVEL 1 GOTO FAIL
RZ-K -nl /S 16384 0
IF ERRORLEVEL 1 GOTO FAIL
GOTO PASS
:PASS
ECHO DIMM acceptance: PASS
GOTO END
:FAIL
ECHO DIMM acceptance: FAIL
:END
