// What the C++ side of the browser device calls in the page (library.js forwards each to
// Module.web in device.js). Strings are UTF-8; those returned are malloc'd and freed by the caller.
#pragma once
#include <cstdint>

extern "C" {
// One frame as 32-bit words (layout in canvas_renderer.cpp); sprite names are sent once per number.
void tw_draw(const uint32_t* words, int count);
void tw_sprite(int id, const char* name);
// A PNG of the last frame into the file system at path: 1 when written.
int tw_screenshot(const char* path);

void tw_audio_play(int voice, const char* clip, float volume, int loop);
void tw_audio_stop(int voice);
void tw_audio_volume(int voice, float volume);
void tw_audio_stop_all();

// localStorage. get: null when there is no such item (or no storage); set: null on success, else
// the reason.
char* tw_storage_get(const char* name);
char* tw_storage_set(const char* name, const char* text);

void tw_open_url(const char* url);
void tw_vibrate();
void tw_keep_screen_on(int on);
// level: 0 debug, 1 warning, 2 error.
void tw_log(int level, const char* line);
// The game has quit (and saved): the page leaves, as an app closes.
void tw_quit();
// A script run in the page has ended.
void tw_script_done(int status, const char* out, const char* err);
}
