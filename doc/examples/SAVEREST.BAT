@ECHO OFF
REM SAVEREST.BAT - a dump and restore round trip: 256 bytes at 16 MB
REM (1000000h-10000FFh) are saved as a dump (SAVE.TXT, and SAVE.BIN with
REM "-bin"), overwritten, restored from SAVE.TXT with "/RF" and checked.
REM
REM "-nl" keeps the banner out of the dump file; "/RF" ends with 0 only when
REM it wrote bytes and every byte it wrote read back as written (a file
REM without dump lines ends with 255: "ERROR!! No Dump Data In File").
REM
REM Tested under DOSBox: with 32 MB of memory it must reach PASS, with 16 MB
REM (nothing at 16 MB) it must reach FAIL.
RZ-K -nl /FB 1000000 A5 100
RZ-K -nl /DD 1000000 10000FF -bin SAVE.BIN > SAVE.TXT
RZ-K -nl /FB 1000000 00 100
RZ-K -nl /RF SAVE.TXT
IF ERRORLEVEL 1 GOTO FAIL
RZ-K -nl /CPB 1000000 A5 100
IF ERRORLEVEL 1 GOTO FAIL
GOTO PASS
:PASS
ECHO Dump and restore: PASS
GOTO END
:FAIL
ECHO Dump and restore: FAIL
:END
