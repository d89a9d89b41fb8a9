@ECHO OFF
REM ROMFIND.BAT TEXT - looks for TEXT in the BIOS ROM (F0000h-FFFFFh),
REM for instance the BIOS maker's name: ROMFIND DOSBox
REM
REM The search is exact (upper and lower case differ) and ends with 0 when
REM it found the text at least once. Without TEXT the batch fails at
REM once: DOS drops an empty %1, and RZ-K would then search for the "1"
REM that follows it.
REM
REM Tested under DOSBox: "ROMFIND DOSBox" must reach PASS, "ROMFIND SeaBIOS"
REM and "ROMFIND" without text must reach FAIL.
REM (No angle brackets in these remarks: some DOS shells read them as
REM redirections even after REM.)
IF "%1"=="" GOTO FAIL
RZ-K -nl /T F0000 FFFFF %1 1
IF ERRORLEVEL 1 GOTO FAIL
GOTO PASS
:PASS
ECHO ROM search: PASS
GOTO END
:FAIL
ECHO ROM search: FAIL
:END
