RZK 1.04 2026-12-20 10:00:00 RESULT=ERROR CODE=255 CMD="\"\" -log e -lo-" error=protected_mode
RZK 1.04 2026-12-20 10:00:00 RESULT=ERROR CODE=255 CMD="\xFE\xFF\xFF\xFF0 -log e -lo-" error=protected_mode
