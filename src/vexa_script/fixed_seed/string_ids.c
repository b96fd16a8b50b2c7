/* Build tool: copies the LuaJIT archive with one change in lj_str_new, so that
   a new string's id (the number a table hashes a string key by) is the
   string's hash, made from its bytes under the fixed seed (fixed_seed.c),
   instead of the next value of a counter that is reseeded from the random
   generator every few hundred strings.

   Why: the counter's value depends on how many strings were made before,
   including the ones collected and made again; when the collector runs
   depends on the bytes allocated, and tables whose keys are tables, functions
   or light userdata (the registry among them) grow at collisions that depend
   on addresses. So under address randomisation the same script saw its string
   keys numbered differently from process to process, and `pairs` walked them
   in a different order. With the id taken from the text, a string key lands
   in the same slot whenever the same script builds the same table.

   The change, in lj_str_new of Debian's libluajit-5.1.a (x86-64), where the
   id is chosen:
       je   reseed               0f 84 78 01 00 00
       mov  g->str.id, %edx      8b 95 a8 00 00 00
   becomes
       mov  %r12d, %edx          44 89 e2            (r12d: the string's hash)
       nop                       66 0f 1f 84 00 00 00 00 00
   and the code after it stores %edx as the id (and %edx + 1 as the counter,
   which nothing reads any more). The surrounding bytes are matched too; any
   other archive is refused, so a changed LuaJIT fails the build here rather
   than quietly walking tables in a random order.

   It also checks that the archive keeps the state fields of vm_layout.h where
   that header says, by finding them in lj_gc_step_jit, which reads all four:
       mov  g->cur_L, %rbp           48 8b af <running>
       mov  L->glref, %rax           48 8b 45 <global>
       mov  g->jit_base, %rax        48 8b 80 <jit_base>
       and  -0x10(%rax), %rdx        48 23 50 f0
       mov  %rax, L->base            48 89 45 <base> */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vm_layout.h"

static const unsigned char before[] = {
    0x0f, 0xb6, 0x85, 0xac, 0x00, 0x00, 0x00,  /* movzbl g->str.idreseed, %eax */
    0x8d, 0x50, 0xff,                          /* lea -1(%rax), %edx */
    0x88, 0x95, 0xac, 0x00, 0x00, 0x00,        /* mov %dl, g->str.idreseed */
    0x84, 0xc0,                                /* test %al, %al */
    0x0f, 0x84, 0x78, 0x01, 0x00, 0x00,        /* je reseed */
    0x8b, 0x95, 0xa8, 0x00, 0x00, 0x00,        /* mov g->str.id, %edx */
    0x8d, 0x42, 0x01,                          /* lea 1(%rdx), %eax */
    0x48, 0x8b, 0x74, 0x24, 0x08,              /* mov 8(%rsp), %rsi */
    0x48, 0x8d, 0x7b, 0x18,                    /* lea 0x18(%rbx), %rdi */
    0x89, 0x85, 0xa8, 0x00, 0x00, 0x00,        /* mov %eax, g->str.id */
    0x0f, 0xb6, 0x44, 0x24, 0x1c,              /* movzbl 0x1c(%rsp), %eax */
    0x89, 0x53, 0x0c,                          /* mov %edx, s->sid */
};
enum { patch_offset = 18 };
static const unsigned char replacement[] = {
    0x44, 0x89, 0xe2,                                      /* mov %r12d, %edx */
    0x66, 0x0f, 0x1f, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00,  /* nopw 0(%rax,%rax,1) */
};

static unsigned char* read_all(const char* path, size_t* size) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return NULL;
  unsigned char* bytes = NULL;
  if (fseek(file, 0, SEEK_END) == 0) {
    const long length = ftell(file);
    if (length > 0 && fseek(file, 0, SEEK_SET) == 0) {
      bytes = malloc((size_t)length);
      if (bytes != NULL && fread(bytes, 1, (size_t)length, file) != (size_t)length) {
        free(bytes);
        bytes = NULL;
      }
      *size = (size_t)length;
    }
  }
  fclose(file);
  return bytes;
}

#define LE32(value) (unsigned char)(value), (unsigned char)((value) >> 8), (unsigned char)((value) >> 16), \
                    (unsigned char)((value) >> 24)
_Static_assert(vexa_lj_state_global < 0x80 && vexa_lj_state_base < 0x80, "one-byte displacements");
static const unsigned char layout[] = {
    0x48, 0x8b, 0xaf, LE32(vexa_lj_global_running),
    0x48, 0x8b, 0x45, vexa_lj_state_global,
    0x48, 0x8b, 0x80, LE32(vexa_lj_global_jit_base),
    0x48, 0x23, 0x50, 0xf0,
    0x48, 0x89, 0x45, vexa_lj_state_base,
};

static const unsigned char* find_bytes(const unsigned char* from, const unsigned char* end,
                                       const unsigned char* wanted, size_t length) {
  for (; (size_t)(end - from) >= length; ++from) {
    if (memcmp(from, wanted, length) == 0) return from;
  }
  return NULL;
}

static const unsigned char* find(const unsigned char* from, const unsigned char* end) {
  return find_bytes(from, end, before, sizeof before);
}

int main(int argument_count, char** arguments) {
  if (argument_count != 3) {
    fprintf(stderr, "usage: %s INPUT_ARCHIVE OUTPUT_ARCHIVE\n", arguments[0]);
    return 2;
  }
  size_t size = 0;
  unsigned char* bytes = read_all(arguments[1], &size);
  if (bytes == NULL) {
    fprintf(stderr, "%s: cannot read %s\n", arguments[0], arguments[1]);
    return 1;
  }
  const unsigned char* match = find(bytes, bytes + size);
  if (match == NULL || find(match + 1, bytes + size) != NULL) {
    fprintf(stderr,
            "%s: %s is not the LuaJIT archive this build knows (the string id code of lj_str_new was %s); "
            "string keys would be walked in a different order in every process\n",
            arguments[0], arguments[1], match == NULL ? "not found" : "found twice");
    free(bytes);
    return 1;
  }
  if (find_bytes(bytes, bytes + size, layout, sizeof layout) == NULL) {
    fprintf(stderr, "%s: %s keeps its states' fields elsewhere than vm_layout.h says\n", arguments[0], arguments[1]);
    free(bytes);
    return 1;
  }
  memcpy(bytes + (match - bytes) + patch_offset, replacement, sizeof replacement);
  FILE* output = fopen(arguments[2], "wb");
  int written = output != NULL && fwrite(bytes, 1, size, output) == size;
  if (output != NULL && fclose(output) != 0) written = 0;
  free(bytes);
  if (!written) {
    fprintf(stderr, "%s: cannot write %s\n", arguments[0], arguments[2]);
    return 1;
  }
  return 0;
}
