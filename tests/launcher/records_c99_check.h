/* Functions of the C99 translation unit, called by the C++ tests. */
#ifndef GBAVANTRO_TESTS_RECORDS_C99_CHECK_H
#define GBAVANTRO_TESTS_RECORDS_C99_CHECK_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

size_t c99_record_size(int which);
unsigned long c99_crc32_of_check_string(void);
void c99_sha1_hex_of_empty(char out[41]);
/* limit * 1000 + stored key * 10 + can_launch; -1 when a name table answers wrongly. */
int c99_drive_model(char label[16]);

#ifdef __cplusplus
}
#endif

#endif
