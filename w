RZK 1.04 2026-12-20 10:00:00 RESULT=ERROR CODE=255 CMD="\xD8\x0D\xFCc /CPD -n C /CPD k- -log w \"\"" error=protected_mode
