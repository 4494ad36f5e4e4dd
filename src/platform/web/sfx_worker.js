// Appended to sfx.js: the page posts {name, recipe}; the worker answers {name, samples} (a
// Float32Array at 44100 Hz) or {name, error}. Messages wait until the module is ready.
// Plain ES5: emcc's optimiser rewrites this file.
var sfxQueue = [];
var sfxReady = false;

function sfxHandle(msg) {
  var text = msg.recipe, name = msg.name;
  var textBytes = lengthBytesUTF8(text) + 1, nameBytes = lengthBytesUTF8(name) + 1;
  var textPtr = _malloc(textBytes), namePtr = _malloc(nameBytes);
  stringToUTF8(text, textPtr, textBytes);
  stringToUTF8(name, namePtr, nameBytes);
  var ok = _sfx_render(textPtr, namePtr);
  _free(textPtr);
  _free(namePtr);
  if (!ok) {
    postMessage({ name: name, error: UTF8ToString(_sfx_error()) });
    return;
  }
  var n = _sfx_count();
  var out = new Float32Array(n);
  out.set(HEAPF32.subarray(_sfx_samples() >> 2, (_sfx_samples() >> 2) + n));
  postMessage({ name: name, samples: out }, [out.buffer]);
}

Module['onRuntimeInitialized'] = function () {
  sfxReady = true;
  for (var i = 0; i < sfxQueue.length; i++) sfxHandle(sfxQueue[i]);
  sfxQueue = [];
};

self.onmessage = function (e) {
  if (sfxReady) sfxHandle(e.data);
  else sfxQueue.push(e.data);
};
