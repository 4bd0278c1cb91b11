// The page's service worker (tools/mksite.py fills in the build): the
// site's files kept in a cache named by the build, so that the page plays
// without a network, and a new build's files replace the old ones whole.
// A new worker waits until no page of the old build is open, then drops
// the old cache: no page ever loads one build's torva.js with another's
// torva.wasm.
'use strict';
const CACHE = '@CACHE@';
const FILES = @FILES@;
// The build's files the page fetches only when it needs them (the whole
// font): kept once fetched.
const LATER = @LATER@;

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })))));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys().then((keys) => Promise.all(
    keys.filter((k) => k.startsWith('torva-') && k !== CACHE).map((k) => caches.delete(k)))));
});

// The build's own files from its cache (the page under any query as
// index.html); anything else from the network.
self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== self.location.origin) return;
  e.respondWith(caches.open(CACHE).then(async (c) => {
    const page = e.request.mode === 'navigate';
    const hit = await c.match(page ? './' : e.request, { ignoreSearch: page });
    if (hit) return hit;
    const got = await fetch(e.request);
    if (got.ok && LATER.includes(url.pathname.slice(url.pathname.lastIndexOf('/') + 1))) await c.put(e.request, got.clone());
    return got;
  }));
});
