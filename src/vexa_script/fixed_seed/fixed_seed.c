/* Stands in for `syscall` in the script machine's copy of LuaJIT (see
   src/vexa_script/CMakeLists.txt). Its only call asks getrandom for the seed
   of a new state's string hash; a fixed answer, with string ids taken from
   that hash (string_ids.c), makes table iteration order the same on every run,
   as it is in Luau, whose string hash has no seed either.
   Hash flooding: with a known seed, keys that collide (in the string table
   and, as in Luau, in a table's slots) can be computed ahead, so a lookup may
   walk a long chain within one step; such keys cost their
   memory, a chain cannot outgrow the memory limit, and the run still ends at
   its step limit. A random seed hid little: iteration order shows a script
   where its keys land. Any other call is passed on unchanged. */
#define _GNU_SOURCE
#include <stdarg.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

long vexa_luajit_syscall(long number, ...);

long vexa_luajit_syscall(long number, ...) {
  va_list list;
  va_start(list, number);
  long arguments[6];
  for (int i = 0; i < 6; ++i) arguments[i] = va_arg(list, long);
  va_end(list);
  if (number == SYS_getrandom) {
    /* Any constant does; this one has no long runs of equal bits. */
    unsigned char* bytes = (unsigned char*)arguments[0];
    const size_t length = (size_t)arguments[1];
    for (size_t i = 0; i < length; ++i) bytes[i] = (unsigned char)(0x9e + 0x37 * i);
    return (long)length;
  }
  return syscall(number, arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5]);
}
