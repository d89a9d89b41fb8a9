// fuzz_tail.cpp - the DOS runtime's command-tail splitter (args.cpp), on the host: any
// tail of up to 127 characters into buffers of exactly the sizes the start-up code gives
// it (so AddressSanitizer sees a byte written past them), held against the quoting rule
// written out plainly: blanks and tabs part the arguments, a double quote starts or ends
// a quoted stretch and is dropped, arguments past the limit are dropped.
//
// Input: byte 0 picks the limit of arguments (1 to 64), the rest is the tail; as at
// start-up, the tail ends at its first CR.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/dos/format.h"

namespace fuzz {

namespace {

enum { TAIL_MAX = 127, ARGS_MAX = 64 };

std::vector<std::string> model(const std::string &tail, int nMax)
{
    std::vector<std::string> out;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (;;) {
        while (i < tail.size() && blank(tail[i])) i++;
        if (i >= tail.size() || int(out.size()) >= nMax) break;
        std::string a;
        bool quoted = false;
        for (; i < tail.size() && (quoted || !blank(tail[i])); i++) {
            if (tail[i] == '"')
                quoted = !quoted;
            else
                a += tail[i];
        }
        out.push_back(a);
    }
    return out;
}

[[noreturn]] void differs(const std::string &tail, const char *what)
{
    fprintf(stderr, "rzk-fuzz: tail \"%s\": %s\n", tail.c_str(), what);
    abort();
}

}  // namespace

int target_tail(const uint8_t *p, size_t n)
{
    Reader r{p, n};
    int nMax = 1 + r.u8() % ARGS_MAX;
    std::string tail;
    while (r.n && tail.size() < TAIL_MAX) {
        char c = static_cast<char>(r.u8());
        if (c == '\r') break;
        tail += c;
    }
    // Exactly the start-up code's buffers, each on its own in the heap.
    std::unique_ptr<char[]> text(new char[TAIL_MAX + ARGS_MAX + 1]);
    std::unique_ptr<char *[]> argv(new char *[ARGS_MAX + 2]);
    std::unique_ptr<char[]> in(new char[tail.size() + 1]);
    memcpy(in.get(), tail.data(), tail.size());
    int argc = nSplitCommandTail(in.get(), static_cast<int>(tail.size()), text.get(), argv.get(), nMax);

    std::vector<std::string> want = model(tail, nMax);
    if (argc != int(want.size()) + 1) differs(tail, "argument count");
    if (argv[argc] != nullptr) differs(tail, "no null after the last argument");
    for (int i = 1; i < argc; i++) {
        if (argv[i] < text.get() || argv[i] >= text.get() + TAIL_MAX + ARGS_MAX + 1)
            differs(tail, "an argument outside the text buffer");
        // a NUL in the tail ends its argument's C string there (the bytes after it stay)
        if (std::string(want[i - 1].c_str()) != argv[i]) differs(tail, "an argument differs");
    }
    return 0;
}

}  // namespace fuzz
