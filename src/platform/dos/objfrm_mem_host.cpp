// objfrm_mem_host.cpp - the DOS memory primitives built for the host's unit tests, as
// class obj_FRM_DOS so they can sit beside the simulated PC's obj_FRM in one program.
#define obj_FRM obj_FRM_DOS
#include "objfrm_mem.cpp"
#include "objfrm_memtest.cpp"
