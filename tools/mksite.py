#!/usr/bin/env python3
"""The page's site: the files a host serves, in a folder that holds nothing else.

    mksite.py BUILD_DIR ICON_DIR SITE_DIR

BUILD_DIR holds the page's build (index.html, torva-page.js, torva.js,
torva.wasm, torva-font.bin); ICON_DIR the icons tools/mkicon draws. SITE_DIR
is made anew: the script, the program, the font and the icons under names
that carry their content's hash (cached for good), index.html naming them,
the web app manifest and the service worker (sw.js), whose cache is named by
the build, so that an installed page never mixes one build's files with
another's. The worker keeps every file when it is installed but the whole
font, which the page fetches only when a text needs it (the program holds
the glyphs of the game's own texts); the worker keeps it once fetched.
"""
import hashlib
import json
import os
import re
import shutil
import struct
import sys
import tempfile
import zlib

HASH_CHARS = 12
PAGE_FILES = ['torva-page.js', 'torva.js', 'torva.wasm', 'torva-font.bin']
# Fetched by the page when it needs them, kept by the worker then.
LATER_FILES = ['torva-font.bin']
ICONS = [('torva-192.png', '192x192', 'any'), ('torva-512.png', '512x512', 'any'),
         ('torva-maskable-512.png', '512x512', 'maskable')]


def hashed(name, data):
    stem, ext = os.path.splitext(name)
    return f'{stem}.{hashlib.sha256(data).hexdigest()[:HASH_CHARS]}{ext}'


def packed_png(data):
    """The same PNG with its image data compressed at zlib's best; the
    bytes as they were when that is no smaller or they are no PNG."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        return data
    chunks, at = [], 8
    while at + 12 <= len(data):
        (n,) = struct.unpack('>I', data[at:at + 4])
        chunks.append((data[at + 4:at + 8], data[at + 8:at + 8 + n]))
        at += 12 + n
    image = b''.join(body for kind, body in chunks if kind == b'IDAT')
    try:
        image = zlib.compress(zlib.decompress(image), 9)
    except zlib.error:
        return data
    out, written = [data[:8]], False
    for kind, body in chunks:
        if kind == b'IDAT':
            if written:
                continue
            body, written = image, True
        out.append(struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body)))
    out = b''.join(out)
    return out if len(out) < len(data) else data


# A comment after code, where the code before it has no quote, backtick or
# slash (so the "//" is in no string, template or regular expression).
LINE_END_COMMENT = re.compile(r'^([^\'"`/]*?)\s+//\s.*$')


def lean_script(text):
    """The page's script without its comments and indentation: a fifth
    smaller in gzip. It has no string or template literal that spans
    lines, so no line's start is anything but code or a comment."""
    lines = (LINE_END_COMMENT.sub(r'\1', line.strip()) for line in text.split('\n'))
    return '\n'.join(line for line in lines if line and not line.startswith('//')) + '\n'


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def main(build, icons, site):
    out = {}  # name in the site: bytes
    names = {}
    for name in PAGE_FILES:
        data = read(os.path.join(build, name))
        if name == 'torva-page.js':
            data = lean_script(data.decode()).encode()
        names[name] = hashed(name, data)
        out[names[name]] = data
    icon_entries = []
    for name, sizes, purpose in ICONS:
        data = packed_png(read(os.path.join(icons, name)))
        names[name] = hashed(name, data)
        out[names[name]] = data
        icon_entries.append({'src': names[name], 'sizes': sizes, 'type': 'image/png', 'purpose': purpose})

    manifest = {
        'name': 'TORVA', 'short_name': 'TORVA',
        'description': 'A colour-mixing block puzzle of the PC-98, played in the browser.',
        'lang': 'en', 'start_url': './', 'scope': './', 'display': 'standalone',
        'theme_color': '#000000', 'background_color': '#000000', 'icons': icon_entries,
    }
    out['manifest.webmanifest'] = (json.dumps(manifest, indent=2) + '\n').encode()

    html = read(os.path.join(build, 'index.html')).decode()
    html, n = re.subn(r'<link rel="preload" href="torva\.js" as="script">',
                      f'<link rel="preload" href="{names["torva.js"]}" as="script">', html)
    html, m = re.subn(r'<script src="torva-page\.js"></script>',
                      f'<script src="{names["torva-page.js"]}" data-runtime="{names["torva.js"]}" '
                      f'data-wasm="{names["torva.wasm"]}" data-font="{names["torva-font.bin"]}"></script>', html)
    if n != 1 or m != 1:
        sys.exit('mksite: index.html does not name torva.js and torva-page.js as expected')
    html = html.replace('<link rel="icon" href="data:,">',
                        f'<link rel="icon" href="{names["torva-192.png"]}">\n'
                        '<link rel="manifest" href="manifest.webmanifest">\n'
                        '<meta name="theme-color" content="#000000">\n'
                        # The program is fetched and compiled while the page is
                        # still read; the page's script takes it from there (null:
                        # it fetches it itself and says why it cannot).
                        f'<script>window.torva_compiling = window.WebAssembly && WebAssembly.compileStreaming('
                        f'fetch("{names["torva.wasm"]}")).catch(() => null);</script>')
    out['index.html'] = html.encode()

    # The build's name: every file the worker keeps, by content.
    build_hash = hashlib.sha256(b''.join(hashlib.sha256(out[k]).digest() + k.encode() for k in sorted(out)))
    cache = f'torva-{build_hash.hexdigest()[:HASH_CHARS]}'
    later = sorted(names[n] for n in LATER_FILES)
    keep = ['./'] + sorted(n for n in out if n not in later)
    worker = read(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'sw.js')).decode()
    worker = (worker.replace('@CACHE@', cache).replace('@FILES@', json.dumps(keep))
              .replace('@LATER@', json.dumps(later)))
    out['sw.js'] = worker.encode()

    # Written beside, then put in place whole.
    parent = os.path.dirname(os.path.abspath(site)) or '.'
    tmp = tempfile.mkdtemp(prefix='.site-', dir=parent)
    os.chmod(tmp, 0o755)
    for name, data in out.items():
        with open(os.path.join(tmp, name), 'wb') as f:
            f.write(data)
    if os.path.isdir(site):
        shutil.rmtree(site)
    os.rename(tmp, site)
    print(f'mksite: {site}: {len(out)} files, cache {cache}')


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
