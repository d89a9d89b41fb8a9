// keyboard.cpp - INT 16h of the simulated PC over the key script: a key scripted with
// keys_after=N is waiting once N polls have been made. Time passes only by polling, so a
// read that would wait takes the next scripted key at once; with none left the run ends
// (status 3) instead of hanging, and so does a loop that only polls for a key once the
// script is used up (the aging test), or any poll loop past idle_polls.
#include "platform/video.h"

#include <stdio.h>

#include "platform/sim/sim.h"

namespace sim {

bool poll_key(bool bCounted)
{
    Machine &m = machine();
    uint64_t polls = m.stats.kbd_polls++;
    if (m.next_key < m.keys.size()) return m.keys[m.next_key].after_polls <= polls;
    uint64_t limit = m.config().idle_polls;
    if (limit && ++m.idle_polls_seen >= limit) {
        char why[96];
        snprintf(why, sizeof why, "no key left after %llu polls of the keyboard", (unsigned long long)limit);
        end_run(why);
    }
    if (!limit) {
        if (!bCounted) {
            m.idle_polls_seen = 0;
        } else if (++m.idle_polls_seen >= IDLE_POLLS_DEFAULT) {
            end_run("the program waits for a key to stop it and no key is left (keys=, keys_after=)");
        }
    }
    return false;
}

}  // namespace sim

bool blKbdHit() { return sim::poll_key(true); }

uint16_t wKbdPeek()
{
    sim::Machine &m = sim::machine();
    return m.next_key < m.keys.size() ? m.keys[m.next_key].code : 0;
}

// With kbd_drop_ext the basic read passes over the keys whose scan code is above
// 84h, as some BIOSes' INT 16h 00h does, and waits for the next key.
uint16_t wKbdRead(bool blEnhanced)
{
    sim::Machine &m = sim::machine();
    for (;;) {
        if (m.next_key >= m.keys.size()) sim::end_run("the program waits for a key and no key is left (keys=)");
        ++m.stats.keys_read;
        m.idle_polls_seen = 0;
        uint16_t code = m.keys[m.next_key++].code;
        if (blEnhanced || !m.config().kbd_drop_ext || (code >> 8) <= 0x84) return code;
    }
}
