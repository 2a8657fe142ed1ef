// Keeps the page's files so that it opens and plays offline after the first visit.
// The build fills in the file list and a version that changes with their content.
const VERSION = '__VERSION__'
const FILES = __FILES__
const CACHE = `kestrum-${VERSION}`

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()))
})

self.addEventListener('activate', (event) => {
    event.waitUntil((async () => {
        for (const key of await caches.keys()) if (key.startsWith('kestrum-') && key !== CACHE) await caches.delete(key)
        await self.clients.claim()
    })())
})

// The cached copy first: every file is versioned by the cache name, and a new
// build installs a new cache.
self.addEventListener('fetch', (event) => {
    const request = event.request
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return
    event.respondWith((async () => {
        const cache = await caches.open(CACHE)
        const hit = await cache.match(request, { ignoreSearch: true }) ??
            (request.mode === 'navigate' ? await cache.match('./') : undefined)
        if (hit) return hit
        return fetch(request)
    })())
})
