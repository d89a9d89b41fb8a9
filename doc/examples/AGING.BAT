@ECHO OFF
REM AGING.BAT - ages the double word at 16 MB (1000000h): writes and reads
REM it back until you press a key (the test passes, when it made at least
REM one pass) or until a value reads back wrong (it fails). RZ-K.LOG in the
REM current directory holds the start time, the address, the values of a
REM failed pass, the number of passes and the end time; a log that cannot
REM be made is left out and the verdict stands.
REM
REM On a PC with a cache the double word stays in the cache: add "-u"
REM (RZ-K -u /A 1000000) to age the memory cell itself, see RZ-K.TXT 3.14.
REM
REM Tested: under DOSBox with 16 MB (nothing at 16 MB) it must reach FAIL.
REM DOSBox cannot press a key in the middle of a run, so the tests also run
REM this same command line on the QEMU stand-in and on the simulated PC with
REM a key pressed after a while (must reach PASS) and with a faulty bit at
REM 1000000h (must reach FAIL).
RZ-K /A 1000000
IF ERRORLEVEL 1 GOTO FAIL
GOTO PASS
:PASS
ECHO Aging: PASS
TYPE RZ-K.LOG
GOTO END
:FAIL
ECHO Aging: FAIL
TYPE RZ-K.LOG
:END
