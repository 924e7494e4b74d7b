// The host calls this library makes, under the host's own names. What
// defines them (the host, a test fake, a stand-in) is chosen when linking
// or loading. Texts are Windows-1251; the host's own declarations are not
// const-correct, so the slot blocks are passed as plain char.
#pragma once

inline constexpr int FAIL_MESSAGE_SIZE = 136;
inline constexpr int MENU_SLOT = 38;
inline constexpr int LABEL_SLOT = 16;

// uc1603 answers; items answer 5 and up (item n gives n + 4).
inline constexpr int UC_BACK = 1, UC_CANCEL = 2, UC_FIRST_ITEM = 5, UC_UNAVAILABLE = 19;
// uc1609 answers that accept the values (kept or edited).
inline constexpr int UC_OK_KEPT = 3, UC_OK_EDITED = 4;

extern "C" {

int UF_initialize(void);                                                                  // libufun
int UF_terminate(void);                                                                   // libufun
int UF_get_fail_message(int code, char message[FAIL_MESSAGE_SIZE]);                       // libufun
int UF_UI_set_status(const char *text);                                                   // libugopenint
int UF_UI_open_listing_window(void);                                                      // libufun
int UF_UI_write_listing_window(const char *text);                                         // libufun
int UF_get_release(char **release);                                                       // libufun; stays the host's
int uc1603(const char *title, int default_item, char items[][MENU_SLOT], int item_count); // libugopenint
int uc1609(const char *prompt, char labels[][LABEL_SLOT], int field_count, double values[],
           int flags[]); // libugopenint
}
