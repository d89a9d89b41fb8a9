// kbc.cpp - I/O ports of the simulated PC: the 8042 keyboard controller (status and
// commands at 64h, data at 60h) with the A20 gate on its output port, and the fast A20
// gate at 92h. Unknown ports read FFh and ignore writes, like an empty ISA bus.
#include "platform/port.h"

#include "platform/sim/sim.h"

namespace {

enum : uint8_t {
    STATUS_IBF = 0x02,          // input buffer full: the controller has not taken the last byte
    STATUS_SYS = 0x04,          // system flag, set after the self test
    STATUS_UNLOCKED = 0x10,     // keyboard not inhibited
    CMD_READ_OUTPUT = 0xD0,
    CMD_WRITE_OUTPUT = 0xD1,
    CMD_A20_OFF = 0xDD,         // some controllers take these two directly
    CMD_A20_ON = 0xDF,
    OUT_A20 = 0x02,             // output port bit 1: the A20 gate
};

void set_a20(sim::Machine &m, bool open)
{
    m.mem.a20 = open;
    m.kbc_output_port = static_cast<uint8_t>(open ? m.kbc_output_port | OUT_A20 : m.kbc_output_port & ~OUT_A20);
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
    case 0x64:
        ++m.stats.kbc_status_reads;
        if (!m.config().kbc_present) return 0xFF;   // no controller: the bus floats high
        if (m.kbc_busy_left) {
            --m.kbc_busy_left;
            return STATUS_SYS | STATUS_UNLOCKED | STATUS_IBF;
        }
        return STATUS_SYS | STATUS_UNLOCKED;
    case 0x60:
        return m.config().kbc_present ? m.kbc_data : 0xFF;
    case 0x92:
        if (!m.config().port92) return 0xFF;
        return static_cast<uint8_t>(m.mem.a20 ? OUT_A20 : 0);
    default:
        return 0xFF;
    }
}

void outportb(uint16_t wPort, uint8_t bValue)
{
    sim::Machine &m = sim::machine();
    if (wPort == 0x92) {
        if (m.config().port92) set_a20(m, (bValue & OUT_A20) != 0);
        return;
    }
    if ((wPort != 0x64 && wPort != 0x60) || !m.config().kbc_present) return;
    accepted(m);
    if (wPort == 0x64) {
        m.kbc_pending_cmd = 0;
        switch (bValue) {
        case CMD_READ_OUTPUT: m.kbc_data = m.kbc_output_port; break;
        case CMD_WRITE_OUTPUT: m.kbc_pending_cmd = bValue; break;
        case CMD_A20_OFF: set_a20(m, false); break;
        case CMD_A20_ON: set_a20(m, true); break;
        default: break;         // FFh (pulse nothing) and the rest: no effect here
        }
        return;
    }
    if (m.kbc_pending_cmd == CMD_WRITE_OUTPUT) {
        m.kbc_output_port = bValue;
        m.mem.a20 = (bValue & OUT_A20) != 0;
    }
    m.kbc_pending_cmd = 0;
}

void vIoDelay()
{
    ++sim::machine().stats.io_delays;
}
