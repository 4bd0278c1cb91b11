#!/usr/bin/env python3
"""Serves the page's site folder on 127.0.0.1 as a static host would.

    webserve.py SITE_DIR [PORT]      (PORT 0: one the system gives)

HTTP/1.1; the folder's files only (no listings, nothing outside it); gzip
when the browser takes it; names that carry a content hash cached for a
year, the others checked again each time; the types browsers need.
"""
import gzip
import http.server
import os
import re
import sys

TYPES = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
         '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
         '.json': 'application/json', '.png': 'image/png', '.svg': 'image/svg+xml', '.txt': 'text/plain; charset=utf-8'}
COMPRESSED = ('.png',)
HASHED = re.compile(r'\.[0-9a-f]{12}\.[a-z0-9]+$')


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    # The headers and the body are two writes: with Nagle's algorithm a
    # body that fills no whole segment waits for the headers' delayed ACK
    # (40 ms on Linux), as no static host makes it wait.
    disable_nagle_algorithm = True
    server_version = 'torva-webserve'
    site = '.'
    packed = {}  # name: (mtime, gzip bytes)

    def file_of(self):
        path = self.path.split('?', 1)[0].split('#', 1)[0]
        name = 'index.html' if path == '/' else path[1:]
        # One name of the folder: no directories, no way out of it.
        if not re.fullmatch(r'[A-Za-z0-9][A-Za-z0-9._-]*', name):
            return None
        full = os.path.join(self.site, name)
        return (name, full) if os.path.isfile(full) else None

    def do_HEAD(self):
        self.answer(body=False)

    def do_GET(self):
        self.answer(body=True)

    def answer(self, body):
        found = self.file_of()
        if found is None:
            data = b'not found\n'
            self.send_response(404)
            self.send_header('Content-Type', 'text/plain; charset=utf-8')
            self.send_header('Content-Length', str(len(data)))
            self.end_headers()
            if body:
                self.wfile.write(data)
            return
        name, full = found
        ext = os.path.splitext(name)[1]
        with open(full, 'rb') as f:
            data = f.read()
        self.send_response(200)
        self.send_header('Content-Type', TYPES.get(ext, 'application/octet-stream'))
        # Hashed names never change; the rest (the page, its manifest, the
        # worker) are asked again, so a new build is seen at once.
        self.send_header('Cache-Control', 'public, max-age=31536000, immutable' if HASHED.search(name) else 'no-cache')
        if ext not in COMPRESSED:
            self.send_header('Vary', 'Accept-Encoding')
            if 'gzip' in self.headers.get('Accept-Encoding', ''):
                mtime = os.stat(full).st_mtime
                if self.packed.get(full, (None,))[0] != mtime:
                    self.packed[full] = (mtime, gzip.compress(data, 9, mtime=0))
                data = self.packed[full][1]
                self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        if body:
            self.wfile.write(data)

    def log_message(self, fmt, *args):
        sys.stderr.write('%s %s\n' % (self.address_string(), fmt % args))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    Handler.site = os.path.abspath(sys.argv[1])
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8098
    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler)
    print(f'Serving {Handler.site} on 127.0.0.1 port {server.server_address[1]} '
          f'(http://127.0.0.1:{server.server_address[1]}/)', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
