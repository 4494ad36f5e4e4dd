// The service worker: every file of the game is kept on the device at install, so the game starts
// and plays without a network. A new build (a new VERSION, written by scripts/web) takes over only
// once no page of the old one is open, so that no page mixes the files of two builds.
'use strict';
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'tillomed-' + VERSION;

self.addEventListener('install', function (event) {
  // Past the browser's HTTP cache, which may still hold files of an earlier build.
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(FILES.map(function (f) { return new Request(f, { cache: 'reload' }); }));
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf('tillomed-') === 0 && k !== CACHE; })
      .map(function (k) { return caches.delete(k); }));
  }));
});

// The game's own files from the cache (the page whatever its query); anything else from the network.
self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  const page = event.request.mode === 'navigate' &&
    (url.pathname === scope.pathname || url.pathname === scope.pathname + 'index.html');
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(page ? './' : event.request, { ignoreSearch: page }).then(function (hit) {
      return hit || fetch(event.request);
    });
  }));
});
