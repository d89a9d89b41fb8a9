// kbc.cpp - I/O ports of the simulated PC: the 8042 keyboard controller (status and
// commands at 64h, data at 60h) with the A20 gate on its output port, and the fast A20
// gate at 92h. Unknown ports read FFh and ignore writes, like an empty ISA bus.
#include "platform/port.h"

#include "platform/pc.h"
#include "platform/sim/sim.h"

namespace {

void set_a20(sim::Machine &m, bool open)
{
    m.mem.a20 = open;
    m.kbc_output_port =
        static_cast<uint8_t>(open ? m.kbc_output_port | KBC_OUTPUT_A20 : m.kbc_output_port & ~KBC_OUTPUT_A20);
}

void accepted(sim::Machine &m)
{
    ++m.stats.kbc_writes;
    m.kbc_busy_left = m.config().kbc_busy;
}

}  // namespace

uint8_t inportb(uint16_t wPort)
{
    sim::Machine &m = sim::machine();
    switch (wPort) {
    case KBC_STATUS:
        ++m.stats.kbc_status_reads;
        if (!m.config().kbc_present) return 0xFF;   // no controller: the bus floats high
        if (m.kbc_busy_left) {
            --m.kbc_busy_left;
            return KBC_STATUS_SYSTEM | KBC_STATUS_UNLOCKED | KBC_STATUS_INPUT_FULL;
        }
        return KBC_STATUS_SYSTEM | KBC_STATUS_UNLOCKED;
    case KBC_DATA:
        return m.config().kbc_present ? m.kbc_data : 0xFF;
    case PORT_A:
        if (!m.config().port92) return 0xFF;
        return static_cast<uint8_t>(m.mem.a20 ? PORT_A_A20 : 0);
    default:
        return 0xFF;
    }
}

void outportb(uint16_t wPort, uint8_t bValue)
{
    sim::Machine &m = sim::machine();
    if (wPort == PORT_A) {
        if (m.config().port92) set_a20(m, (bValue & PORT_A_A20) != 0);
        return;
    }
    if ((wPort != KBC_STATUS && wPort != KBC_DATA) || !m.config().kbc_present) return;
    accepted(m);
    if (wPort == KBC_STATUS) {
        m.kbc_pending_cmd = 0;
        switch (bValue) {
        case KBC_READ_OUTPUT: m.kbc_data = m.kbc_output_port; break;
        case KBC_WRITE_OUTPUT: m.kbc_pending_cmd = bValue; break;
        case KBC_A20_OFF: set_a20(m, false); break;
        case KBC_A20_ON: set_a20(m, true); break;
        default: break;         // FFh (pulse nothing) and the rest: no effect here
        }
        return;
    }
    if (m.kbc_pending_cmd == KBC_WRITE_OUTPUT) {
        m.kbc_output_port = bValue;
        m.mem.a20 = (bValue & KBC_OUTPUT_A20) != 0;
    }
    m.kbc_pending_cmd = 0;
}

void vIoDelay()
{
    ++sim::machine().stats.io_delays;
}
