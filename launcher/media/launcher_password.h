/* The SNES profile's twelve-digit password: a 22-byte record inside the save file ("KTQPASS",
 * version 1, twelve digits 1-8, check byte), or one line of a text file without a save path. */
#ifndef GBAVANTRO_LAUNCHER_PASSWORD_H
#define GBAVANTRO_LAUNCHER_PASSWORD_H

#include "launcher/core/launcher_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Refreshes password_text from the file (empty when nothing valid is stored). */
void launcher_model_password_reload(LauncherModel* model);
/* Stores a typed password (invalid input and file errors change nothing), then reloads. */
void launcher_model_password_commit(LauncherModel* model, const char* text);

#ifdef __cplusplus
}
#endif

#endif
