// simprobe.cpp - a small driver over the simulated PC alone, for the platform's own tests:
// its arguments are steps run in order (numbers in hexadecimal, like the program's), each
// printing its result on standard output. An unknown step ends it with status 64.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>

#include "objfrm.h"
#include "platform/conio.h"
#include "platform/farmem.h"
#include "platform/sim/sim.h"

extern "C" {
// In C++ a namespace-scope const has internal linkage even inside extern "C"; declaring it extern
// first gives the definition below a symbol other object files can link to.
extern const char rzk_sim_command_line;
const char rzk_sim_command_line = 1;
}

namespace {

// \n, \r, \a, \b, \\ and \xHH as in C.
std::string unescape(const char *s)
{
    std::string out;
    for (; *s; ++s) {
        // A backslash that ends the text is kept as it is, so the switch below never steps onto
        // the terminator.
        if (*s != '\\' || !s[1]) {
            out += *s;
            continue;
        }
        switch (*++s) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'x':
            out += static_cast<char>(strtoul(std::string(s + 1, 2).c_str(), nullptr, 16));
            // s stands on the x: two steps reach the second digit and the loop's ++s leaves it, so
            // \x41b gives "Ab".
            s += 2;
            break;
        default: out += *s; break;
        }
    }
    return out;
}

uint32_t hex(const char *s) { return static_cast<uint32_t>(strtoul(s, nullptr, 16)); }

}  // namespace

int main()
{
    int argc = sim::program_argc();
    char **argv = sim::program_argv();
    obj_FRM frm;
    for (int i = 1; i < argc; ++i) {
        std::string step = argv[i];
        // Returns the k-th argument after the current step, or ends the run with 64 if argv is too
        // short. It leaves i alone, so each branch adds its own argument count, or the arguments
        // would run as steps.
        auto arg = [&](int k) -> const char * {
            if (i + k >= argc) {
                fprintf(stderr, "simprobe: %s needs %d arguments\n", step.c_str(), k);
                exit(64);
            }
            return argv[i + k];
        };
        if (step == "print") {
            fputs(unescape(arg(1)).c_str(), stdout);
            i += 1;
        } else if (step == "cprintf") {
            // The text goes through "%s" so that a percent sign in it is printed, not read as a
            // format.
            cprintf("%s", unescape(arg(1)).c_str());
            i += 1;
        } else if (step == "window") {
            // These four are read as decimal, unlike the addresses and values of the other steps.
            window(atoi(arg(1)), atoi(arg(2)), atoi(arg(3)), atoi(arg(4)));
            i += 4;
        } else if (step == "peek" || step == "peekw" || step == "peekd") {
            uint32_t a = hex(arg(1));
            if (step == "peek") printf("%02X\n", frm.bPeek(a));
            if (step == "peekw") printf("%04X\n", frm.wPeek(a));
            if (step == "peekd") printf("%08X\n", frm.dwPeek(a));
            i += 1;
        } else if (step == "poke" || step == "pokew" || step == "poked") {
            uint32_t a = hex(arg(1)), v = hex(arg(2));
            // The cast keeps the low byte: "poke 400 1234" passes 34h.
            if (step == "poke") frm.PokeB(a, static_cast<uint8_t>(v));
            if (step == "pokew") frm.PokeW(a, static_cast<uint16_t>(v));
            if (step == "poked") frm.PokeDW(a, v);
            i += 2;
        } else if (step == "getch") {
            printf("key=%02X\n", getch());
        } else if (step == "waitkey") {
            // Counts the polls that found no key; a key already waiting gives idle=0.
            unsigned long polls = 0;
            while (!kbhit()) ++polls;
            printf("idle=%lu key=%02X\n", polls, getch());
        } else if (step == "blset") {
            printf("blset=%d\n", frm.blSet());
        } else if (step == "alloc") {
            // Printed in hexadecimal, the form in which free, peek and poke read an address.
            printf("alloc=%X\n", farmalloc(hex(arg(1))));
            i += 1;
        } else if (step == "free") {
            farfree(hex(arg(1)));
            i += 1;
        } else if (step == "ctime") {
            time_t t = time(nullptr);
            // ctime's text already ends in a newline.
            fputs(ctime(&t), stdout);
        } else {
            fprintf(stderr, "simprobe: unknown step %s\n", step.c_str());
            return 64;
        }
    }
    return 0;
}
