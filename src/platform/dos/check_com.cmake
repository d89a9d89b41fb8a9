# check_com.cmake - run after linking RZ-K.COM or SMOKE.COM: prints the room each of its
# segments (main code, far code, data) uses and has left, and fails the build when a
# segment is past its budget, when code and data are not each in their own segments, or
# when the image holds instructions a 386 does not have.
# Arguments: ELF, COM, NAME, OBJDUMP, NM, CODE_BUDGET, FAR_BUDGET, DATA_BUDGET (bytes).

file(READ ${COM} signature LIMIT 2 HEX)
if(NOT signature STREQUAL "4d5a")
  message(FATAL_ERROR "${NAME}: the file does not start with the MZ signature")
endif()
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NAME}: nm failed")
endif()
foreach(sym __code_end __far_end __image_end __bss_start __bss_end __stack_top HEADER_BYTES __far_file __data_file)
  if(NOT symbols MATCHES "([0-9a-fA-F]+) [A-Za-z] ${sym}\n")
    message(FATAL_ERROR "${NAME}: symbol ${sym} missing")
  endif()
  math(EXPR ${sym} "0x${CMAKE_MATCH_1}")
endforeach()
math(EXPR code_free "${CODE_BUDGET} - ${__code_end}")
math(EXPR far_free "${FAR_BUDGET} - ${__far_end}")
math(EXPR bss_bytes "${__bss_end} - ${__bss_start}")
math(EXPR stack_bytes "${__stack_top} - ((${__bss_end} + 15) / 16 * 16)")
math(EXPR data_free "${DATA_BUDGET} - ${__stack_top}")
message(STATUS "${NAME}: code ${__code_end} of ${CODE_BUDGET} (${code_free} free); far code ${__far_end} of "
               "${FAR_BUDGET} (${far_free} free); data ${__image_end}, BSS ${bss_bytes}, stack reserve "
               "${stack_bytes}: ${__stack_top} of ${DATA_BUDGET} (${data_free} free)")
if(code_free LESS 0 OR far_free LESS 0 OR data_free LESS 0)
  message(FATAL_ERROR "${NAME}: a segment exceeds its budget")
endif()

# The code segments hold functions only, the data segment everything else: gcc -m16
# reads data through DS alone and calls through CS alone, so an object in a code
# segment or a function in the data segment would be reached at the wrong address.
# The loaded sections are exactly those the link script names (a section it does not
# name would be placed wherever the linker likes).
execute_process(COMMAND ${OBJDUMP} -h -t ${ELF} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NAME}: objdump failed")
endif()
string(REGEX MATCHALL "\n *[0-9]+ ([^ \n]+) +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +2[*][*][0-9]+\n[^\n]*ALLOC"
       allocated "${table}")
foreach(entry ${allocated})
  string(REGEX MATCH "^\n *[0-9]+ ([^ \n]+)" _ "${entry}")
  if(NOT CMAKE_MATCH_1 MATCHES "^\\.(mzheader|text|fartext|rodata|init_array|data|bss|fini_array)$")
    message(FATAL_ERROR "${NAME}: section ${CMAKE_MATCH_1} is in neither segment's list (link.ld)")
  endif()
endforeach()
# In the file each section sits at its offset in its segment: the main code right after
# the header, the far code at its segment's paragraph, every data section at the same
# distance from its segment offset.
set(data_file ${__data_file})
foreach(section text fartext rodata init_array data)
  if(table MATCHES "\n *[0-9]+ \\.${section} +[0-9a-f]+ +([0-9a-f]+) +([0-9a-f]+) ")
    math(EXPR distance "0x${CMAKE_MATCH_2} - 0x${CMAKE_MATCH_1}")
    set(want ${data_file})
    if(section STREQUAL "text")
      set(want ${HEADER_BYTES})
    elseif(section STREQUAL "fartext")
      set(want ${__far_file})
    endif()
    if(NOT distance EQUAL want)
      message(FATAL_ERROR "${NAME}: .${section} lies at ${distance} bytes from its segment offset in the file, not ${want}")
    endif()
  endif()
endforeach()
string(REGEX MATCHALL "\n[0-9a-f]+ [^\n]*O \\.(far)?text[^\n]*" objects_in_code "${table}")
string(REGEX MATCHALL "\n[0-9a-f]+ [^\n]*F \\.(rodata|init_array|data|bss)[^\n]*" code_in_data "${table}")
if(NOT objects_in_code STREQUAL "" OR NOT code_in_data STREQUAL "")
  message(FATAL_ERROR "${NAME}: data in the code segment or code in the data segment:${objects_in_code}${code_in_data}")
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
