#!/usr/bin/env python3
"""test_farseg.py - farseg.py, the far code segment's generator, on small 16-bit objects.

A main object and a far object are compiled as RZ-K.COM's are (-m16, one section per
function); each case plants one kind of reference between the segments and expects the
generator to refuse it (no thunk can stand for a function pointer), or to accept the
clean pair and give each cross-segment call a thunk.

usage: test_farseg.py CXX OBJCOPY OBJDUMP LD FARSEG
"""
import os
import subprocess
import sys
import tempfile
import unittest

FLAGS = ['-m16', '-march=i386', '-Os', '-ffreestanding', '-fno-pic', '-fno-pie', '-fno-exceptions',
         '-fno-rtti', '-fno-asynchronous-unwind-tables', '-fcf-protection=none', '-ffunction-sections',
         '-fdata-sections', '-nostdlib', '-fno-threadsafe-statics', '-fcallgraph-info=su']

MAIN = '''
int nNear(int n) { return n + 1; }
int nFar(int n);
int nMain(int n) { return nFar(n) * 2; }
'''
# the far module calls the main segment and has a switch with a jump table
FAR = '''
int nNear(int n);
int nFar(int n)
{
    switch (n) {
    case 0: return nNear(7);
    case 1: return 11;
    case 2: return 13;
    case 3: return 17;
    case 4: return 19;
    case 5: return 23;
    default: return nNear(n);
    }
}
'''
CASES = [
    # (what is planted, main source, far source, message expected)
    ('a far object takes the address of a main function', MAIN,
     FAR + 'int (*gpfn)(int) = nNear;\n', 'takes the address of _Z5nNeari, a function of the main code segment'),
    ('a main object takes the address of a far function',
     MAIN + 'int (*gpfn)(int) = nFar;\n', FAR, 'takes the address of _Z4nFari, a function of the far code segment'),
    ('a far object passes its own function on',
     MAIN + 'void vCall(int (*)(int));\n',
     FAR + 'void vCall(int (*)(int));\nstatic int nOwn(int n) { return n; }\nvoid vPass() { vCall(nOwn); }\n',
     'a far function'),
    ('a far object has a static constructor', MAIN,
     FAR + 'struct ST { ST(); int n; };\nST::ST() { n = nNear(1); }\nST gst;\n', 'a static constructor'),
    ('a far object has a vtable', MAIN,
     FAR + 'struct SB { virtual int n(); };\nint SB::n() { return 1; }\nint nUse(SB *p) { return p->n(); }\n',
     'a far function'),
]


def read(path):
    with open(path) as f:
        return f.read()


class Farseg(unittest.TestCase):
    def build(self, main_src, far_src):
        tmp = tempfile.TemporaryDirectory(prefix='farseg')
        self.addCleanup(tmp.cleanup)
        d = tmp.name
        objs = []
        for name, src in (('main', main_src), ('far', far_src)):
            with open(os.path.join(d, name + '.cpp'), 'w') as f:
                f.write(src)
            obj = os.path.join(d, name + '.cpp.o')
            subprocess.run([TOOLS['cxx']] + FLAGS + ['-c', '-o', obj, os.path.join(d, name + '.cpp')],
                           check=True, cwd=d)
            objs.append(obj)
        r = subprocess.run([sys.executable, TOOLS['farseg'], '--cxx', TOOLS['cxx'], '--objcopy', TOOLS['objcopy'],
                            '--objdump', TOOLS['objdump'], '--ld', TOOLS['ld'], '--out', os.path.join(d, 'out'),
                            '--main', objs[0], '--far', objs[1]],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return r, os.path.join(d, 'out')

    def test_planted_pointers_fail(self):
        for what, main_src, far_src, message in CASES:
            with self.subTest(what):
                r, _ = self.build(main_src, far_src)
                self.assertNotEqual(r.returncode, 0, r.stdout)
                self.assertIn(message, r.stdout)

    def test_clean_pair_gets_thunks_both_ways(self):
        r, out = self.build(MAIN, FAR)
        self.assertEqual(r.returncode, 0, r.stdout)
        thunks = read(os.path.join(out, 'thunks.S'))
        # main calls nFar through a main-segment thunk of that name; far calls nNear
        # through nNear.tomain in the far segment
        self.assertIn('.section .text.rzk_thunk._Z4nFari', thunks)
        self.assertIn('movl    $_Z4nFari.far, %ecx', thunks)
        self.assertIn('.section .fartext.rzk_thunk._Z5nNeari', thunks)
        self.assertIn('_Z5nNeari.tomain:', thunks)
        symbols = subprocess.run([TOOLS['objdump'], '-t', os.path.join(out, 'module.farseg.o')],
                                 stdout=subprocess.PIPE, text=True, check=True).stdout
        self.assertIn(' _Z4nFari.far\n', symbols)
        self.assertIn('*UND*\t00000000 _Z5nNeari.tomain\n', symbols)
        self.assertNotIn(' _Z5nNeari\n', symbols)
        graph = read(os.path.join(out, 'ci', 'part0.ci'))
        self.assertIn('targetname: "_Z5nNeari.tomain"', graph)


if __name__ == '__main__':
    names = ('cxx', 'objcopy', 'objdump', 'ld', 'farseg')
    if len(sys.argv) < 1 + len(names):
        sys.exit(__doc__)
    TOOLS = dict(zip(names, sys.argv[1:1 + len(names)]))
    unittest.main(argv=sys.argv[:1] + sys.argv[1 + len(names):])
