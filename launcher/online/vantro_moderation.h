/* The player's moderation list: account ids from the lobby server that are ignored (chat
 * hidden) or blocked (hidden everywhere), kept in moderation.ini. Labels are reminders only and
 * are never matched. Process-wide; main thread only. */
#ifndef GBAVANTRO_VANTRO_MODERATION_H
#define GBAVANTRO_VANTRO_MODERATION_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { VANTRO_MOD_NONE = 0, VANTRO_MOD_IGNORED = 1, VANTRO_MOD_BLOCKED = 2 };

/* Empties the list and reads "<folder>/moderation.ini" ("." for null or ""); a missing file
 * gives an empty list. */
void vantro_moderation_load(const char* folder);
/* 0, or -1 before any load or when the file cannot be written. */
int vantro_moderation_save(void);
int vantro_moderation_level(const char* id);
int vantro_moderation_is_ignored(const char* id);
int vantro_moderation_is_blocked(const char* id);
/* Adds, changes (level 1 or 2) or removes (level 0) the id's entry and saves. An id that would
 * not read back from the file as itself is refused; control characters in a label become
 * spaces. */
void vantro_moderation_set(const char* id, const char* label, int level);
int vantro_moderation_count(void);
int vantro_moderation_get(int index, char* id, size_t id_capacity, char* label, size_t label_capacity, int* level);
/* Blocked ids joined with ';': the full length; whole ids written while they fit. */
size_t vantro_moderation_blocked_list(char* buffer, size_t capacity);

#ifdef __cplusplus
}
#endif

#endif
