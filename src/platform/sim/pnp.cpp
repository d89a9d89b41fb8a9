// pnp.cpp - the simulated PC has no PnP BIOS functions: every call answers "function not
// supported", as SeaBIOS does for the SMBIOS functions.
#include "platform/pnp.h"

uint16_t wPnPCall(uint32_t, const uint16_t *, uint16_t) { return PNP_FUNCTION_NOT_SUPPORTED; }

uint32_t fpFarPointer(const void *) { return 0; }
