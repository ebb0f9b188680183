// Keeps one build of the game for visits without network. The page is fetched from the network first and
// falls back to the cached one; the build's files carry their content hash in their names and come from
// the cache of the build that listed them. A new build gets a cache of its own, filled completely before it
// takes over, and the old caches go once it has: a page never mixes files of two builds.
'use strict';
const BUILD = '@BUILD@';
const CACHE = 'floorbreaker-' + BUILD;
const FILES = JSON.parse('@FILES@');

self.addEventListener('install', (event) => {
    event.waitUntil(
        caches.open(CACHE).then((cache) => cache.addAll([ './', ...FILES ])).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(
        caches.keys()
            .then((names) => Promise.all(names.filter((n) => n.startsWith('floorbreaker-') && n !== CACHE)
                                             .map((n) => caches.delete(n))))
            .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    const url = new URL(request.url);
    if (request.method !== 'GET' || url.origin !== location.origin || url.pathname.startsWith('/v1/')) return;
    if (request.mode === 'navigate') {
        event.respondWith(fetch(request).catch(() => caches.open(CACHE).then((cache) => cache.match('./'))));
        return;
    }
    event.respondWith(caches.open(CACHE).then(
        (cache) => cache.match(request, {ignoreSearch : true}).then((hit) => hit || fetch(request))));
});
