// The functions the C++ side calls (platform/web/bridge.hpp), each handed to the page's device
// (device.js, Module.web). Kept to plain ES5: emcc's optimiser rewrites this file.
mergeInto(LibraryManager.library, {
  tw_draw: function (words, count) { Module.web.draw(words, count); },
  tw_sprite: function (id, name) { Module.web.sprite(id, UTF8ToString(name)); },
  tw_screenshot: function (path) { return Module.web.screenshot(UTF8ToString(path)) ? 1 : 0; },
  tw_audio_play: function (voice, clip, volume, loop) { Module.web.play(voice, UTF8ToString(clip), volume, loop !== 0); },
  tw_audio_stop: function (voice) { Module.web.stop(voice); },
  tw_audio_volume: function (voice, volume) { Module.web.volume(voice, volume); },
  tw_audio_stop_all: function () { Module.web.stopAll(); },
  tw_storage_get: function (name) { return Module.web.allocString(Module.web.storageGet(UTF8ToString(name))); },
  tw_storage_set: function (name, text) {
    return Module.web.allocString(Module.web.storageSet(UTF8ToString(name), UTF8ToString(text)));
  },
  tw_open_url: function (url) { Module.web.openUrl(UTF8ToString(url)); },
  tw_vibrate: function () { Module.web.vibrate(); },
  tw_keep_screen_on: function (on) { Module.web.keepScreenOn(on !== 0); },
  tw_log: function (level, line) { Module.web.log(level, UTF8ToString(line)); },
  tw_quit: function () { Module.web.quit(); },
  tw_script_done: function (status, out, err) { Module.web.scriptDone(status, UTF8ToString(out), UTF8ToString(err)); }
});
