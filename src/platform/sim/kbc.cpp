// kbc.cpp - I/O ports of the simulated PC: the 8042 keyboard controller (status and
// commands at 64h, data at 60h) with the A20 gate on its output port, and the fast A20
// gate at 92h. Unknown ports read FFh and ignore writes, like an empty ISA bus.
//
// The controller answers at once, as a real one does within microseconds: its input
// buffer is empty again by the next status read (kbc_busy=N models one that takes N
// reads). A missing controller is read to the end of each of the program's bounded waits,
// hundreds of thousands of port reads a run: these functions touch nothing but the
// machine's own fields, so the sanitizers' checks are left out of them (PORT_PATH).
#include "platform/port.h"

#include "platform/pc.h"
#include "platform/sim/sim.h"

#define PORT_PATH __attribute__((no_sanitize("address", "undefined")))

namespace {

// The machine as the program's port calls see it: always built by then (sim_start).
PORT_PATH sim::Machine &mach() { return *sim::g_pMachine; }

PORT_PATH void set_a20(sim::Machine &m, bool open)
{
    m.mem.a20 = open;
    m.kbc.output_port =
        static_cast<uint8_t>(open ? m.kbc.output_port | KBC_OUTPUT_A20 : m.kbc.output_port & ~KBC_OUTPUT_A20);
}

PORT_PATH void accepted(sim::Machine &m)
{
    ++m.stats.kbc_writes;
    m.kbc.busy_left = m.kbc.busy_after_write;
}

}  // namespace

PORT_PATH uint8_t inportb(uint16_t wPort)
{
    sim::Machine &m = mach();
    switch (wPort) {
    case KBC_STATUS:
        ++m.stats.kbc_status_reads;
        if (!m.kbc.present) return 0xFF;  // no controller: the bus floats high
        if (m.kbc.busy_left) {
            --m.kbc.busy_left;
            return KBC_STATUS_SYSTEM | KBC_STATUS_UNLOCKED | KBC_STATUS_INPUT_FULL;
        }
        return KBC_STATUS_SYSTEM | KBC_STATUS_UNLOCKED;
    case KBC_DATA: return m.kbc.present ? m.kbc.data : 0xFF;
    case PORT_A:
        if (!m.kbc.port92) return 0xFF;
        return static_cast<uint8_t>(m.mem.a20 ? PORT_A_A20 : 0);
    default: return 0xFF;
    }
}

PORT_PATH void outportb(uint16_t wPort, uint8_t bValue)
{
    sim::Machine &m = mach();
    if (wPort == PORT_A) {
        if (m.kbc.port92) set_a20(m, (bValue & PORT_A_A20) != 0);
        return;
    }
    if ((wPort != KBC_STATUS && wPort != KBC_DATA) || !m.kbc.present) return;
    accepted(m);
    if (wPort == KBC_STATUS) {
        m.kbc.pending_cmd = 0;
        switch (bValue) {
        case KBC_READ_OUTPUT: m.kbc.data = m.kbc.output_port; break;
        case KBC_WRITE_OUTPUT: m.kbc.pending_cmd = bValue; break;
        case KBC_A20_OFF: set_a20(m, false); break;
        case KBC_A20_ON: set_a20(m, true); break;
        default: break;  // FFh (pulse nothing) and the rest: no effect here
        }
        return;
    }
    if (m.kbc.pending_cmd == KBC_WRITE_OUTPUT) {
        m.kbc.output_port = bValue;
        m.mem.a20 = (bValue & KBC_OUTPUT_A20) != 0;
    }
    m.kbc.pending_cmd = 0;
}

PORT_PATH void vIoDelay() { ++mach().stats.io_delays; }
