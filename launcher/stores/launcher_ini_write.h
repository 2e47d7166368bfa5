/* The launcher's one INI writer: sets one key of one section and keeps every other line of the
 * file, so that the launcher can share a file with other readers and writers. */
#ifndef GBAVANTRO_LAUNCHER_INI_WRITE_H
#define GBAVANTRO_LAUNCHER_INI_WRITE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Sets "key = value" in [section] of the file at path; a null value writes "key = ".
 * A missing or empty file is created with the header and the key line. A file that exists but
 * cannot be read, or cannot be written, is left exactly as it was. Nothing is reported. */
void launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value);

#ifdef __cplusplus
}
#endif

#endif
