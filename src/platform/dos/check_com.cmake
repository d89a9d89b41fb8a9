# check_com.cmake - run after linking a .COM: prints its size against the budget and
# fails the build when the image is too big or holds instructions a 386 does not have.
# Arguments: ELF, COM, NAME, OBJDUMP, NM, BUDGET and STACK_RESERVE (bytes).

file(SIZE ${COM} image_bytes)
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NAME}: nm failed")
endif()
foreach(sym __bss_start __bss_end)
  if(NOT symbols MATCHES "([0-9a-fA-F]+) [A-Za-z] ${sym}\n")
    message(FATAL_ERROR "${NAME}: symbol ${sym} missing")
  endif()
  math(EXPR ${sym} "0x${CMAKE_MATCH_1}")
endforeach()
math(EXPR bss_bytes "${__bss_end} - ${__bss_start}")
set(stack_reserve ${STACK_RESERVE})
math(EXPR total "${image_bytes} + ${bss_bytes} + ${stack_reserve}")
message(STATUS "${NAME}: ${image_bytes} bytes, BSS ${bss_bytes}, stack reserve ${stack_reserve}: "
               "${total} of ${BUDGET}")
if(total GREATER BUDGET)
  message(FATAL_ERROR "${NAME}: ${total} bytes exceed the budget of ${BUDGET} (image + BSS + stack)")
endif()

# Post-386 instructions: gcc emits cmov and friends unless -march=i386 holds everywhere.
# WBINVD/INVD are not listed: the cache members use them only after testing for a 486.
execute_process(COMMAND ${OBJDUMP} -d -m i8086 ${ELF} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NAME}: objdump failed")
endif()
string(REGEX MATCHALL
  "[^\n]*\t(cmov[a-z]*|fcmov[a-z]*|bswap|cmpxchg[a-z0-9]*|xadd[a-z]*|rdtsc[a-z]*|cpuid|invlpg|rdmsr|wrmsr|sysenter|syscall|f[u]?comip?|popcnt|lzcnt|tzcnt|movbe|prefetch[a-z0-9]*|fxsave|fxrstor)[ \t\n][^\n]*"
  found "${listing}")
string(REGEX MATCHALL "[^\n]*%[xy]?mm[0-9][^\n]*" found_simd "${listing}")
list(APPEND found ${found_simd})
if(NOT found STREQUAL "")
  list(JOIN found "\n" lines)
  message(FATAL_ERROR "${NAME}: instructions a 386 does not have:\n${lines}")
endif()

# RZ-K.COM runs no x87 instruction at all: a 386 or 486SX without a coprocessor traps on
# one, and some hypervisors cannot run them in real mode. (The smoke program may.)
if(NAME STREQUAL "RZ-K.COM")
  string(REGEX MATCHALL ":\t[0-9a-f ]+\t(f[a-rt-z0-9][a-z0-9]*|fs[a-z0-9]+)[ \n][^\n]*" found_x87 "${listing}")
  if(NOT found_x87 STREQUAL "")
    list(JOIN found_x87 "\n" lines)
    message(FATAL_ERROR "${NAME}: x87 instructions:\n${lines}")
  endif()
endif()
