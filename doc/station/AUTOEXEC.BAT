@ECHO OFF
REM AUTOEXEC.BAT of the RZ-K station floppy: runs STATION.BAT unless a key
REM is pressed within 5 seconds (WAITKEY.COM: errorlevel 1 on a key). The
REM boot floppy's own AUTOEXEC.BAT is kept as AUTOEXEC.ORG.
PATH A:\
ECHO RZ-K station: STATION.BAT starts in 5 seconds. A key gives the prompt.
WAITKEY 5
IF ERRORLEVEL 1 GOTO PROMPT
CALL STATION.BAT
GOTO END
:PROMPT
ECHO STATION.BAT not run: type STATION to run it, TYPE QUICKREF.TXT for help.
:END
