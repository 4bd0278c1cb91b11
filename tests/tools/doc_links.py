#!/usr/bin/env python3
"""Every link of the project's Markdown files leads somewhere.

    doc_links.py ROOT

Reads README.md and every .md file under docs/ and web/ of ROOT. A link
(Markdown's, or an HTML <img src> or <a href>) is
either to the web (http, https, mailto: left alone) or relative: its file
must exist inside ROOT, and its #anchor must be a heading of that file (or
of the same file, for a bare #anchor), named as GitHub names headings.
Absolute paths fail: they lead nowhere in a file browser. Prints one line
per broken link and exits 1 when there is any.
"""

import os
import re
import sys

LINK = re.compile(r'!?\[(?:[^\]\\]|\\.)*\]\(([^()\s]*(?:\([^()\s]*\)[^()\s]*)*)(?:\s+"[^"]*")?\)')
# Pictures and links written as HTML (<img src=...>, <a href=...>).
TAG = re.compile(r'<(?:img|a)\b[^>]*?\b(?:src|href)="([^"]*)"')
FENCE = re.compile(r'^\s*(```|~~~)')
INDENTED = re.compile(r'^(    |\t)')
HEADING = re.compile(r'^(#{1,6})\s+(.*?)\s*#*\s*$')
CODE_SPAN = re.compile(r'(`+)(?:.+?)\1')


def prose_lines(text):
    """The lines outside code blocks, with code spans blanked."""
    fenced = False
    previous_blank = True
    for number, line in enumerate(text.split('\n'), 1):
        if FENCE.match(line):
            fenced = not fenced
            previous_blank = False
            continue
        if fenced or (previous_blank and INDENTED.match(line) and line.strip()):
            continue
        previous_blank = not line.strip()
        yield number, CODE_SPAN.sub(lambda m: ' ' * len(m.group(0)), line)


def slug(title):
    """GitHub's anchor of a heading: lower case, punctuation dropped, spaces to hyphens."""
    title = re.sub(r'!?\[([^\]]*)\]\([^)]*\)', r'\1', title)  # a link's text stays
    title = title.replace('`', '').lower()
    title = ''.join(c for c in title if c.isalnum() or c in ' -_')
    return title.replace(' ', '-')


def anchors(text):
    found = set()
    seen = {}
    for _, line in prose_lines(text):
        match = HEADING.match(line)
        if not match:
            continue
        base = slug(match.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f'{base}-{count}')
    return found


def markdown_files(root):
    files = []
    if os.path.isfile(os.path.join(root, 'README.md')):
        files.append('README.md')
    for folder in ('docs', 'web'):
        top = os.path.join(root, folder)
        for base, dirs, names in os.walk(top):
            dirs[:] = sorted(d for d in dirs if d != 'node_modules')
            for name in sorted(names):
                if name.endswith('.md'):
                    files.append(os.path.relpath(os.path.join(base, name), root))
    return files


def check(root):
    root = os.path.realpath(root)
    faults = []
    texts = {}

    def text_of(path):
        if path not in texts:
            with open(path, encoding='utf-8') as f:
                texts[path] = f.read()
        return texts[path]

    for name in markdown_files(root):
        path = os.path.join(root, name)
        for number, line in prose_lines(text_of(path)):
            for target in [m.group(1) for m in LINK.finditer(line)] + [m.group(1) for m in TAG.finditer(line)]:
                where = f'{name}:{number}: {target}'
                if re.match(r'(https?|mailto):', target):
                    continue
                if re.match(r'[a-z][a-z0-9+.-]*:', target) or target.startswith('/'):
                    faults.append(f'{where}: not a relative link')
                    continue
                file_part, _, anchor = target.partition('#')
                goal = os.path.realpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
                if goal != root and not goal.startswith(root + os.sep):
                    faults.append(f'{where}: leads out of the tree')
                    continue
                if not os.path.exists(goal):
                    faults.append(f'{where}: no such file')
                    continue
                if anchor:
                    if not goal.endswith('.md') or os.path.isdir(goal):
                        faults.append(f'{where}: an anchor into a file that is no Markdown')
                    elif anchor not in anchors(text_of(goal)):
                        faults.append(f'{where}: no heading #{anchor} there')
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = check(sys.argv[1])
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f'doc links: {len(markdown_files(sys.argv[1]))} files, every link leads somewhere')
    return 0


if __name__ == '__main__':
    sys.exit(main())
