/* Build tool: points compiled code's text ordering at the machine's own
   function, so that comparing two long texts pays steps inside compiled code
   too (shim/text_orderings.cpp says how).

   Compiled code orders two texts by calling the function in the first entry
   of the archive's lj_ir_callinfo table (lj_str_cmp, a static function of
   ljamalg.o). Before this tool runs, the build has made lj_str_cmp global and
   added a weak symbol vexa_luajit_text_order; here that symbol is placed on
   lj_str_cmp, the table entry's relocation is pointed at it (so the machine's
   strong definition takes its place in the link, while the VM's own direct
   calls keep the original). The entry's flags stay as they are: two
   arguments, and "does not clobber FPRs" (the machine's function keeps them).
   It also checks, and refuses any other archive, that:
   - lj_str_cmp reads a text's length at 0x14 and its bytes from 0x18:
       mov 0x14(%rdi),%eax           8b 47 14
       mov 0x14(%rsi),%r10d          44 8b 56 14
       ...
       mov 0x18(%rdi,%rcx,1),%r8d    44 8b 44 0f 18   (at +0x2a)
   - lua_checkstack reads L->top at 0x28 and L->maxstack at 0x30
     (fixed_seed/vm_layout.h);
   - lj_vm.o's exit handler reads the running thread and the compiled frame's
     base from the dispatch table (%r14) where vm_layout.h says (at +0xab):
       mov -0xe38(%r14),%rbp         49 8b ae c8 f1 ff ff
       mov -0xe30(%r14),%rdx         49 8b 96 d0 f1 ff ff
   Usage: text_order_hook ljamalg.o lj_vm.o (only the first is changed). */
#include <elf.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../fixed_seed/vm_layout.h"

#define LE32(value) (unsigned char)(value), (unsigned char)((value) >> 8), (unsigned char)((value) >> 16), \
                    (unsigned char)((value) >> 24)

enum { callinfo_flags = 0x5f132402u };

static const unsigned char compare_start[] = {0x8b, 0x47, 0x14, 0x44, 0x8b, 0x56, 0x14};
static const unsigned char compare_bytes_at_2a[] = {0x44, 0x8b, 0x44, 0x0f, 0x18};
static const unsigned char checkstack_top[] = {0x4c, 0x8b, 0x47, vexa_lj_state_top};          /* +0x0a */
static const unsigned char checkstack_maxstack[] = {0x48, 0x8b, 0x47, vexa_lj_state_maxstack}; /* +0x2b */

static const unsigned char exit_handler_reads[] = {
    0x49, 0x8b, 0xae, LE32(vexa_lj_dispatch_running),                               /* cur_L */
    0x49, 0x8b, 0x96, LE32(vexa_lj_dispatch_running + (vexa_lj_global_jit_base - vexa_lj_global_running)),
};

static int fail(const char* why) {
  fprintf(stderr, "text_order_hook: %s; the LuaJIT archive is not the one this build expects\n", why);
  return 1;
}

/* Whether lj_vm.o's exit handler reads cur_L and jit_base as expected. */
static int vm_reads_running_thread(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return 0;
  fseek(file, 0, SEEK_END);
  const long size = ftell(file);
  unsigned char* bytes = malloc((size_t)size);
  fseek(file, 0, SEEK_SET);
  const int read = bytes != NULL && fread(bytes, 1, (size_t)size, file) == (size_t)size;
  fclose(file);
  int found = 0;
  if (read) {
    const Elf64_Ehdr* header = (const Elf64_Ehdr*)bytes;
    const Elf64_Shdr* sections = (const Elf64_Shdr*)(bytes + header->e_shoff);
    for (int i = 0; i < header->e_shnum && !found; ++i) {
      if (sections[i].sh_type != SHT_SYMTAB) continue;
      const Elf64_Sym* symbols = (const Elf64_Sym*)(bytes + sections[i].sh_offset);
      const char* names = (const char*)(bytes + sections[sections[i].sh_link].sh_offset);
      for (size_t s = 1; s < sections[i].sh_size / sizeof(Elf64_Sym); ++s) {
        if (strcmp(names + symbols[s].st_name, "lj_vm_exit_handler") != 0) continue;
        const unsigned char* code = bytes + sections[symbols[s].st_shndx].sh_offset + symbols[s].st_value;
        found = memcmp(code + 0xab, exit_handler_reads, sizeof exit_handler_reads) == 0;
      }
    }
  }
  free(bytes);
  return found;
}

int main(int argument_count, char** arguments) {
  if (argument_count != 3) return fail("usage: text_order_hook ljamalg.o lj_vm.o");
  FILE* file = fopen(arguments[1], "r+b");
  if (file == NULL) return fail("cannot open the object");
  fseek(file, 0, SEEK_END);
  const long size = ftell(file);
  unsigned char* bytes = malloc((size_t)size);
  fseek(file, 0, SEEK_SET);
  if (bytes == NULL || fread(bytes, 1, (size_t)size, file) != (size_t)size) return fail("cannot read the object");

  const Elf64_Ehdr* header = (const Elf64_Ehdr*)bytes;
  if (memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64)
    return fail("not a 64-bit ELF object");
  const Elf64_Shdr* sections = (const Elf64_Shdr*)(bytes + header->e_shoff);
  const char* section_names = (const char*)(bytes + sections[header->e_shstrndx].sh_offset);

  const Elf64_Shdr* symtab = NULL;
  int data_index = -1;
  int text_index = -1;
  Elf64_Shdr* relocations = NULL;
  for (int i = 0; i < header->e_shnum; ++i) {
    const char* name = section_names + sections[i].sh_name;
    if (sections[i].sh_type == SHT_SYMTAB) symtab = &sections[i];
    if (strcmp(name, ".data.rel.ro") == 0) data_index = i;
    if (strcmp(name, ".text") == 0) text_index = i;
  }
  if (symtab == NULL || data_index < 0 || text_index < 0) return fail("sections missing");
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type == SHT_RELA && (int)sections[i].sh_info == data_index)
      relocations = (Elf64_Shdr*)&sections[i];
  }
  if (relocations == NULL) return fail("no relocations for .data.rel.ro");

  Elf64_Sym* symbols = (Elf64_Sym*)(bytes + symtab->sh_offset);
  const size_t symbol_count = symtab->sh_size / sizeof(Elf64_Sym);
  const char* symbol_names = (const char*)(bytes + sections[symtab->sh_link].sh_offset);
  size_t hook = 0;
  size_t original = 0;
  size_t callinfo = 0;
  size_t checkstack = 0;
  size_t text_section_symbol = 0;
  for (size_t i = 1; i < symbol_count; ++i) {
    const char* name = symbol_names + symbols[i].st_name;
    if (strcmp(name, "vexa_luajit_text_order") == 0) hook = i;
    if (strcmp(name, "lj_str_cmp") == 0) original = i;
    if (strcmp(name, "lj_ir_callinfo") == 0) callinfo = i;
    if (strcmp(name, "lua_checkstack") == 0) checkstack = i;
    if (ELF64_ST_TYPE(symbols[i].st_info) == STT_SECTION && symbols[i].st_shndx == text_index) text_section_symbol = i;
  }
  if (hook == 0 || original == 0 || callinfo == 0 || checkstack == 0 || text_section_symbol == 0)
    return fail("symbols missing");
  if (symbols[hook].st_shndx != text_index || ELF64_ST_BIND(symbols[hook].st_info) != STB_WEAK)
    return fail("vexa_luajit_text_order is not a weak function of .text");
  if (symbols[original].st_shndx != text_index || ELF64_ST_BIND(symbols[original].st_info) != STB_GLOBAL)
    return fail("lj_str_cmp is not a global function of .text");
  symbols[hook].st_value = symbols[original].st_value;
  symbols[hook].st_size = symbols[original].st_size;
  if (symbols[callinfo].st_shndx != data_index) return fail("lj_ir_callinfo is not in .data.rel.ro");

  const unsigned char* text = bytes + sections[text_index].sh_offset;
  const unsigned char* compare = text + symbols[hook].st_value;
  if (memcmp(compare, compare_start, sizeof compare_start) != 0 ||
      memcmp(compare + 0x2a, compare_bytes_at_2a, sizeof compare_bytes_at_2a) != 0)
    return fail("lj_str_cmp differs");
  const unsigned char* check = text + symbols[checkstack].st_value;
  if (memcmp(check + 0x0a, checkstack_top, sizeof checkstack_top) != 0 ||
      memcmp(check + 0x2b, checkstack_maxstack, sizeof checkstack_maxstack) != 0)
    return fail("lua_State places top or maxstack elsewhere");

  /* The first entry: its function pointer and its flags. */
  const size_t entry = symbols[callinfo].st_value;
  unsigned char* flags = bytes + sections[data_index].sh_offset + entry + 8;
  uint32_t flags_value = 0;
  memcpy(&flags_value, flags, sizeof flags_value);
  if (flags_value != callinfo_flags) return fail("lj_str_cmp's call flags differ");
  Elf64_Rela* rela = (Elf64_Rela*)(bytes + relocations->sh_offset);
  const size_t rela_count = relocations->sh_size / sizeof(Elf64_Rela);
  Elf64_Rela* target = NULL;
  for (size_t i = 0; i < rela_count; ++i) {
    if (rela[i].r_offset == entry) target = &rela[i];
  }
  if (target == NULL || ELF64_R_TYPE(target->r_info) != R_X86_64_64 ||
      ELF64_R_SYM(target->r_info) != text_section_symbol || (Elf64_Addr)target->r_addend != symbols[hook].st_value)
    return fail("the first call entry is not lj_str_cmp");

  if (!vm_reads_running_thread(arguments[2])) return fail("lj_vm_exit_handler differs");
  target->r_info = ELF64_R_INFO(hook, R_X86_64_64);
  target->r_addend = 0;

  fseek(file, 0, SEEK_SET);
  if (fwrite(bytes, 1, (size_t)size, file) != (size_t)size || fclose(file) != 0) return fail("cannot write the object");
  free(bytes);
  return 0;
}
