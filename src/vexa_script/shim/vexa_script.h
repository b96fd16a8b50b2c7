#pragma once
/* The C boundary of the script machine: the value record that crosses it in
   both directions, the result codes, and the entry points. Plain C types only,
   so that the host side could be written in any language with a C interface. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  VEXA_VALUE_NIL = 0,
  VEXA_VALUE_NUMBER = 1,
  VEXA_VALUE_BOOLEAN = 2,
  VEXA_VALUE_STRING = 3,
  VEXA_VALUE_VECTOR = 4,
  VEXA_VALUE_LIST = 5,
};

/* Fields the type does not use are zero; an unknown type counts as nil. */
typedef struct VexaValue {
  int32_t type;
  double number;    /* number; boolean as 0/1; x of a vector */
  const char* text; /* string bytes, not necessarily zero-terminated */
  uint64_t length;  /* string length in bytes */
  double y;
  double z;
  const struct VexaValue* items; /* list elements */
  uint64_t count;                /* list length */
} VexaValue;

enum {
  VEXA_OK = 0,
  VEXA_COMPILE_ERROR = 1,
  VEXA_RUNTIME_ERROR = 2,
  VEXA_STEP_LIMIT = 3,
  VEXA_MEMORY_LIMIT = 4,
  VEXA_NO_FUNCTION = 5,
};

typedef struct VexaScript VexaScript;

VexaScript* vexa_script_new(void* context, uint64_t memory_limit, uint64_t step_limit, const char* const* names,
                            uint64_t name_count);
int vexa_script_load(VexaScript* script, const char* chunk_name, const char* source, uint64_t source_length,
                     int32_t* reference, char** error);
int vexa_script_call(VexaScript* script, int32_t reference, const char* function_name, const VexaValue* arguments,
                     uint64_t argument_count, char** error);
void vexa_script_unload(VexaScript* script, int32_t reference);
void vexa_script_free(VexaScript* script);
void vexa_script_free_string(char* text);
uint64_t vexa_script_memory_used(const VexaScript* script);
/* print writes at most this many more lines; unlimited until first set. */
void vexa_script_set_print_budget(VexaScript* script, uint64_t lines);

/* Provided by the host: NULL means success with *result filled; otherwise the
   returned text is the error message. Both stay valid until the next call. */
const char* vexa_host_dispatch(void* context, uint32_t function_index, const VexaValue* arguments,
                               uint64_t argument_count, VexaValue* result);

#ifdef __cplusplus
}
#endif
