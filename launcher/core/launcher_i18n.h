/* The launcher's translation hook: every text the views show passes through here. */
#ifndef GBAVANTRO_LAUNCHER_I18N_H
#define GBAVANTRO_LAUNCHER_I18N_H

#ifdef __cplusplus
extern "C" {
#endif

const char* launcher_i18n_language(void); /* "en" */
const char* launcher_i18n_text(const char* text); /* the text itself; "" for null */

#ifdef __cplusplus
}
#endif

#endif
