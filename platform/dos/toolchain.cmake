# The real PC under DOS: clang's 16-bit code for a 386 (i386 code with the
# prefixes that let it run in real mode), linked by ld.lld into a flat
# binary loaded at 100h. The show's own files are compiled hosted (main
# stays main) against the headers of the DOS runtime in platform/dos.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(DOS_PC ON)

find_program(CLANG_FOR_DOS NAMES clang++-14 clang++ REQUIRED)
find_program(CLANG_C_FOR_DOS NAMES clang-14 clang REQUIRED)
find_program(LLD_FOR_DOS NAMES ld.lld-14 ld.lld REQUIRED)
set(CMAKE_CXX_COMPILER ${CLANG_FOR_DOS})
set(CMAKE_ASM_COMPILER ${CLANG_C_FOR_DOS})
set(CMAKE_CXX_COMPILER_TARGET i386-unknown-none-code16)
set(CMAKE_ASM_COMPILER_TARGET i386-unknown-none-code16)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# A frame that does not fit the 16-bit stack fails the build, whatever the
# optimisation level (a 64 KiB array on the stack does not fit).
set(CMAKE_CXX_FLAGS_INIT "-march=i386 -fno-exceptions -fno-rtti -fno-pic -fno-stack-protector \
-fno-asynchronous-unwind-tables -fno-threadsafe-statics -nostdinc -ffunction-sections -fdata-sections \
-Wframe-larger-than=4096 -Werror=frame-larger-than")
set(CMAKE_ASM_FLAGS_INIT "-march=i386")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os")
# ld.lld itself links: there is no C library or start file of the system's
# to bring in.
set(CMAKE_CXX_LINK_EXECUTABLE "${LLD_FOR_DOS} <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(CMAKE_EXE_LINKER_FLAGS_INIT "--gc-sections --no-pie")
set(CMAKE_BUILD_TYPE MinSizeRel CACHE STRING "")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
