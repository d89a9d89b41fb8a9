#!/usr/bin/env python3
"""farseg.py - puts whole modules of RZ-K.COM into its far code segment.

The far module's objects (--far) are compiled like every other (gcc -m16: near calls,
function pointers are offsets in CS). This script makes them safe to link into a second
code segment (link.ld's .fartext):

- every function a far object defines (global or weak) is renamed NAME.far, so the far
  module keeps its own copies of inline functions and the main segment never links to
  one of them by accident;
- every main-segment function a far object calls is renamed NAME.tomain there: a thunk
  in the far segment that crosses to the main segment (farcall.S);
- every far function a main object calls gets a main-segment thunk under its own name;
- the far objects are joined into OUT/module.farseg.o, the thunks assembled into
  OUT/thunks.o;
- the call graphs (.ci) of every object of the link are gathered in OUT/ci, the far
  objects' with the same renaming, beside a graph of the thunks: tools/dos-stack-depth
  reads that folder and follows chains through the thunks (and no graph of an object
  that has left the link since).

It fails (exit 1) when no thunk can stand for a reference: a far object that takes the
address of a main-segment function, a main object that takes the address of a far
function, a far object that takes the address of a function of its own (a pointer in code
or data, a vtable, a static constructor: it could reach the main segment; only a
switch's jump table in .rodata.F, F's own, stays inside), or an object of either side with a relocation the
thunks cannot carry.

usage: farseg.py --cxx CXX --objcopy OBJCOPY --objdump OBJDUMP --ld LD --out DIR
                 --main OBJ... --far OBJ...
"""
import argparse
import os
import re
import subprocess
import sys

ABSOLUTE = ('R_386_32', 'R_386_16')
RELATIVE = ('R_386_PC32', 'R_386_PC16')
SYMBOL = re.compile(r'^[0-9a-f]+ (.{7}) (\S+)\t[0-9a-f]+ (?:\.hidden )?(\S+)$')
RELOC = re.compile(r'^[0-9a-f]+ (R_386_\w+) +(\S+?)(?:[-+]0x[0-9a-f]+)?$')


def run(cmd):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        sys.exit('farseg: %s failed:\n%s' % (' '.join(cmd), r.stderr))
    return r.stdout


class Obj:
    """One object's symbols (name -> section, binding) and relocations."""

    def __init__(self, path, objdump):
        self.path = path
        self.defined, self.undefined, self.local_code = {}, set(), set()
        for line in run([objdump, '-t', path]).splitlines():
            m = SYMBOL.match(line)
            if not m:
                continue
            flags, section, name = m.groups()
            if section == '*UND*':
                self.undefined.add(name)
            elif flags[0] in 'gwu' or flags[1] == 'w':
                self.defined[name] = section
            elif section.startswith('.text') and (flags[6] == 'F' or flags[6] == ' '):
                self.local_code.add(name)
        self.relocs = []            # (section, type, symbol)
        section = None
        for line in run([objdump, '-r', path]).splitlines():
            if line.startswith('RELOCATION RECORDS FOR ['):
                section = line[len('RELOCATION RECORDS FOR ['):-2]
                continue
            m = RELOC.match(line)
            if m and not section.startswith('.debug'):
                self.relocs.append((section, m.group(1), m.group(2)))

    def code(self):
        return {n for n, s in self.defined.items() if s.startswith('.text')}


def check(main, far, main_code, far_code):
    """The references no thunk can stand for, as messages."""
    faults = []
    for o in far:
        own = o.code() | o.local_code
        for section, kind, sym in o.relocs:
            if section.startswith(('.init_array', '.fini_array', '.ctors', '.dtors')):
                faults.append('%s: a static constructor or destructor (%s): the main segment would call it' % (o.path, section))
            elif kind in ABSOLUTE and sym in main_code and sym not in o.defined:
                faults.append('%s: takes the address of %s, a function of the main code segment' % (o.path, sym))
            elif kind in ABSOLUTE and (sym in own or sym.startswith('.text')):
                # a jump table (.rodata.F, F this object's) stays in its function; any
                # other address of far code could reach the main segment
                if section not in ('.rodata.' + f for f in own):
                    faults.append('%s: takes the address of %s, a far function (in %s)' % (o.path, sym, section))
            elif kind not in ABSOLUTE + RELATIVE:
                faults.append('%s: relocation %s of %s in %s' % (o.path, kind, sym, section))
    for o in main:
        for section, kind, sym in o.relocs:
            if kind in ABSOLUTE and sym in far_code and sym not in main_code:
                faults.append('%s: takes the address of %s, a function of the far code segment' % (o.path, sym))
    return sorted(set(faults))


def thunks(to_far, to_main):
    out = ['// generated by farseg.py: the thunks between the main and the far code segment',
           '    .code16', '    .section .note.GNU-stack, "", @progbits']
    for name in sorted(to_far):
        out += ['    .section .text.rzk_thunk.%s, "ax", @progbits' % name, '    .globl %s' % name,
                '%s:' % name, '    movl    $%s.far, %%ecx' % name, '    jmp     __rzk_main_to_far']
    for name in sorted(to_main):
        out += ['    .section .fartext.rzk_thunk.%s, "ax", @progbits' % name, '    .globl %s.tomain' % name,
                '%s.tomain:' % name, '    movl    $%s, %%ecx' % name, '    jmp     __rzk_far_to_main']
    return '\n'.join(out) + '\n'


def rename_ci(text, renames):
    def one(m):
        value = m.group(2)
        head, _, sym = value.rpartition(':')
        if sym in renames:
            value = (head + ':' if head else '') + renames[sym]
        return m.group(1) + value + '"'
    return re.sub(r'((?:title|sourcename|targetname): ")([^"]*)"', one, text)


def thunks_ci(to_far, to_main):
    # a thunk takes the return address off the stack before the callee's call pushes
    # one of its own segment: counted as a 4-byte frame
    lines = ['graph: { title: "farseg thunks"']
    for name, target in [(n, n + '.far') for n in sorted(to_far)] + [(n + '.tomain', n) for n in sorted(to_main)]:
        lines.append('node: { title: "%s" label: "%s (thunk)\\nfarcall.S\\n4 bytes (static)" }' % (name, name))
        lines.append('edge: { sourcename: "%s" targetname: "%s" }' % (name, target))
    return '\n'.join(lines) + '\n}\n'


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for opt in ('--cxx', '--objcopy', '--objdump', '--ld', '--out'):
        ap.add_argument(opt, required=True)
    ap.add_argument('--main', nargs='*', default=[])
    ap.add_argument('--far', nargs='*', default=[])
    a = ap.parse_args()
    main_objs = [Obj(p, a.objdump) for p in a.main]
    far_objs = [Obj(p, a.objdump) for p in a.far]
    main_code = set().union(*(o.code() for o in main_objs))
    far_code = set().union(*(o.code() for o in far_objs))
    faults = check(main_objs, far_objs, main_code, far_code)
    if faults:
        sys.exit('farseg: no thunk can stand for these references:\n  ' + '\n  '.join(faults))

    far_wanted = set().union(*(o.undefined for o in far_objs)) - far_code
    to_main = far_wanted & main_code
    main_wanted = set().union(*(o.undefined for o in main_objs)) - main_code
    to_far = main_wanted & far_code
    renames = {n: n + '.far' for n in far_code}
    renames.update({n: n + '.tomain' for n in to_main})

    os.makedirs(os.path.join(a.out, 'ci'), exist_ok=True)
    table = os.path.join(a.out, 'renames.txt')
    with open(table, 'w') as f:
        f.writelines('%s %s\n' % kv for kv in sorted(renames.items()))
    for old in os.listdir(os.path.join(a.out, 'ci')):
        os.remove(os.path.join(a.out, 'ci', old))
    parts = []
    for side, objs in (('main', main_objs), ('part', far_objs)):
        for i, o in enumerate(objs):
            ci = re.sub(r'\.o(bj)?$', '', o.path) + '.ci'
            if os.path.exists(ci):
                with open(ci, encoding='utf-8', errors='replace') as f:
                    text = f.read()
                with open(os.path.join(a.out, 'ci', '%s%d.ci' % (side, i)), 'w') as f:
                    f.write(rename_ci(text, renames) if side == 'part' else text)
    for i, o in enumerate(far_objs):
        part = os.path.join(a.out, 'part%d.o' % i)
        run([a.objcopy, '--redefine-syms=' + table, o.path, part])
        parts.append(part)
    with open(os.path.join(a.out, 'ci', 'thunks.ci'), 'w') as f:
        f.write(thunks_ci(to_far, to_main))
    source = os.path.join(a.out, 'thunks.S')
    with open(source, 'w') as f:
        f.write(thunks(to_far, to_main))
    run([a.cxx, '-m16', '-c', '-x', 'assembler', '-o', os.path.join(a.out, 'thunks.o'), source])
    module = os.path.join(a.out, 'module.farseg.o')
    if parts:
        run([a.ld, '-m', 'elf_i386', '-r', '-o', module] + parts)
    else:                           # no far module: an empty object stands for it
        run([a.cxx, '-m16', '-c', '-x', 'assembler', '-o', module, '/dev/null'])
    return 0


if __name__ == '__main__':
    sys.exit(main())
