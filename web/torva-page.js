// The page around the game: the canvas and its scale, the touch pad, the
// bell, the player's own pack, the way back when the game has ended, and the
// player's settings (marks, sound, language, key bindings, recording), kept
// in localStorage; the URL's parameters override them. Recorded games are
// offered as files; a replay file, picked or dropped, is played back. The
// game's text changes are said in a live region; what the page refuses (a
// drop that is no pack, a URL's word that is no game argument) is a line
// on it. Small screens fold the buttons into a menu; the site's worker
// keeps it playable offline. The running game's journal is kept in
// IndexedDB as it is played, and the page takes a game left so (a closed
// or killed tab) up again where it was.
// Each start is a fresh instance of the program (same compiled module), so
// a new game begins from nothing, as a new run of the program does.
'use strict';
(() => {
  // Where the first frame's time goes, for the bench: performance marks
  // until the first frame.
  let marking = !!performance.mark;
  const mark = (what) => { if (marking) performance.mark(`torva: ${what}`); };
  mark('page script');
  const W = 640, H = 400, FRAME_BYTES = W * H * 4;
  // PC-98 key codes of the pad (machine/machine.h).
  const PAD = { UP: 0x3A, DOWN: 0x3D, LEFT: 0x3B, RIGHT: 0x3C, SPACE: 0x34, KP0: 0x4E,
                RETURN: 0x1C, ESC: 0x00, HELP: 0x3F, SHIFT: 0x70 };
  const BELL_HZ = 2000, BELL_TONE_S = 0.070, BELL_GAP_S = 0.050, BELL_QUEUE_MAX = 8;

  // The program's files: in the site, named by their content (tools/mksite.py).
  const WASM = (document.currentScript && document.currentScript.dataset.wasm) || 'torva.wasm';
  const RUNTIME = (document.currentScript && document.currentScript.dataset.runtime) || 'torva.js';
  // The program holds the glyphs of the game's texts and the page's own;
  // the whole font is this file, fetched once when a text needs more.
  const FONT = (document.currentScript && document.currentScript.dataset.font) || 'torva-font.bin';
  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas'), stage = $('stage'), message = $('message');
  // The game's frame as it is, 640 x 400; the canvas shows it scaled.
  const frame_canvas = document.createElement('canvas');
  frame_canvas.width = W;
  frame_canvas.height = H;
  const ctx = frame_canvas.getContext('2d', { alpha: false });
  const view = canvas.getContext('2d', { alpha: false });
  const image = ctx.createImageData(W, H);
  function show_frame() {
    view.imageSmoothingEnabled = false;
    view.drawImage(frame_canvas, 0, 0, canvas.width, canvas.height);
  }

  // ---- the player's settings: kept from visit to visit, the URL's first
  const STORE = 'torva.settings';
  // The program's host options by name: those that have an effect on the
  // page (page: true) with their kind, range or values, help line and error.
  // Written in from the program's option table when the page is built
  // (src/host/mkoptions.cpp).
  const TORVA_OPTIONS = /*@HOST_OPTIONS@*/ {};
  const PAGE_OPTIONS = Object.keys(TORVA_OPTIONS).filter((name) => TORVA_OPTIONS[name].page);
  // Its flags are settings of the page's, and so is recording.
  const HOST_FLAGS = PAGE_OPTIONS.filter((name) => TORVA_OPTIONS[name].kind === 'flag');
  const FLAGS = [...HOST_FLAGS, 'record'];
  // The URL takes every one of them as a parameter of that name, but those
  // the page sets itself: ?record=1 is its setting, a replay comes as a file.
  const URL_OPTIONS = PAGE_OPTIONS.filter((name) => name !== 'record' && name !== 'replay');
  // The page's own parameters.
  const PAGE_OWN = ['args', 'pad', 'keys', 'help', 'h'];
  // Where the program writes its recording, and reads a replay, in its MEMFS.
  const RECORDING = '/torva-replay.txt', WATCHED = '/torva-watch.txt';
  // The game's journal as the program writes it, and the one it resumes.
  const JOURNAL = '/torva-journal.txt', LEFT = '/torva-left.txt';
  // ?marks=1, ?marks, ?marks=off...; null for a value that is none of these.
  const flag = (v) => (/^(1|true|yes|on|)$/i.test(v) ? true : /^(0|false|no|off)$/i.test(v) ? false : null);
  // Why ?name=value is none of what the option takes, as the program would
  // say it; null when it takes it.
  function option_fault(name, value) {
    const o = name === 'record' ? { kind: 'flag' } : TORVA_OPTIONS[name];
    const says = (error) => error.replace(/^--[a-z0-9-]+ /, '');
    switch (o.kind) {
      case 'flag': return flag(value) === null ? 'takes 1 or 0' : null;
      case 'number':
        return /^[0-9]{1,19}$/.test(value) && BigInt(value) >= BigInt(o.min) && BigInt(value) <= BigInt(o.max)
          ? null : says(o.error);
      case 'choice':
        return o.values.includes(value) ? null : `takes ${o.values.slice(0, -1).join(', ')} or ${o.values[o.values.length - 1]}`;
      case 'list': {
        const items = value.split(',');
        return value !== '' && !items.includes('') && items.length <= o.max ? null : says(o.error);
      }
      default: return value !== '' ? null : says(o.error);
    }
  }
  function stored() {
    try {
      const s = JSON.parse(localStorage.getItem(STORE) || '{}');
      return s && typeof s === 'object' ? s : {};
    } catch (e) { return {}; }  // storage refused or spoilt: the defaults
  }
  function remember(name, value) {
    settings[name] = value;
    try {
      const s = stored();
      s[name] = value;
      localStorage.setItem(STORE, JSON.stringify(s));
    } catch (e) { /* kept for this visit only */ }
  }
  // Recording is off unless asked: a recorded game's time is paced ticks.
  const settings = { marks: false, mute: false, record: false, lang: '', keys: '' };
  {
    const s = stored();
    for (const f of FLAGS) if (typeof s[f] === 'boolean') settings[f] = s[f];
    if (typeof s.lang === 'string' && /^[a-z]{2}$/.test(s.lang)) settings.lang = s.lang;
    if (typeof s.keys === 'string') settings.keys = s.keys;
    for (const [name, value] of new URLSearchParams(location.search)) {
      if (FLAGS.includes(name) && flag(value) !== null) settings[name] = flag(value);
      else if ((name === 'lang' && option_fault(name, value) === null) || name === 'keys') settings[name] = value;
    }
  }

  // ---- what the URL asks: ?args= game arguments, the host options of the
  // table, the page's own. A value an option does not take, or an option of
  // the table that is not the page's, is left out and said; a name the table
  // does not know goes to the program, which says so.
  const GAME_ARG = /^\/(CG|T[1-4]?)$/i;
  const shown = (s) => (s.length > 40 ? `${s.slice(0, 40)}...` : s);
  function url_notes() {
    const notes = [];
    for (const [name, value] of new URLSearchParams(location.search)) {
      if (name === 'args') {
        const words = value.split(/\s+/).filter((a) => a !== '');
        for (const w of words.filter((a) => !GAME_ARG.test(a)))
          notes.push(`?args=: "${w.slice(0, 40)}" is none of the game's arguments (/CG, /T1 to /T4, /T); left out`);
        if (words.filter((a) => GAME_ARG.test(a)).length > 1) notes.push('?args=: only the first game argument counts');
      } else if (PAGE_OWN.includes(name)) {
        continue;  // a key binding that does not read is said on the keys line
      } else if (URL_OPTIONS.includes(name) || name === 'record') {
        const fault = option_fault(name, value);
        if (fault !== null) notes.push(`?${name}=${shown(value)}: ${fault}; left out`);
      } else if (name === 'replay') {
        notes.push(`?replay=${shown(value)}: a replay is a file, picked with "watch replay" or dropped on the page; left out`);
      } else if (Object.hasOwn(TORVA_OPTIONS, name)) {
        notes.push(`?${name}=${shown(value)}: not an option of the page's (?help lists them); left out`);
      }
    }
    return notes;
  }
  // A help line of the table's option, as ?NAME=VALUE.
  const COLUMN = 16;
  const help_line = (name) => {
    const o = TORVA_OPTIONS[name], p = `?${name}=${o.kind === 'flag' ? '1' : o.value}`;
    return `  ${p}${' '.repeat(Math.max(1, COLUMN - p.length))}${o.help}`;
  };
  const PAGE_HELP = [
    'TORVA\'s page takes these URL parameters:',
    '  ?args=/T2       the game\'s arguments: /CG (the pictures first), /T1 to /T4 (start at that stage), /T (training)',
    ...URL_OPTIONS.map(help_line),
    '  ?record=1       record the games, to save as replays',
    '  ?keys=SPACE:KeyZ,RETURN:KeyX   your own keys for the game\'s',
    '  ?pad=1          the touch keys on a screen without touch',
    'Joined by &, as in ?seed=7&lang=en&args=/T2.'].join('\n');
  const wants_help = () => ['help', 'h'].some((n) => new URLSearchParams(location.search).has(n));
  function program_arguments(with_pack) {
    const args = [], game = [];
    for (const [name, value] of new URLSearchParams(location.search)) {
      if (name === 'args') game.push(...value.split(/\s+/).filter((a) => GAME_ARG.test(a)));
      else if (FLAGS.includes(name) || name === 'lang' || PAGE_OWN.includes(name)) continue;  // a setting, below, or the page's
      else if (URL_OPTIONS.includes(name)) { if (option_fault(name, value) === null) args.push(`--${name}=${value}`); }
      else if (!Object.hasOwn(TORVA_OPTIONS, name) && /^[a-z][a-z0-9-]*$/.test(name))
        args.push(value === '' ? `--${name}` : `--${name}=${value}`);  // the program's to refuse
    }
    for (const f of HOST_FLAGS) if (settings[f]) args.push(`--${f}`);
    if (settings.lang) args.push(`--lang=${settings.lang}`);
    if (with_pack) args.push('--data=/pack');
    if (settings.record) args.push(`--record=${RECORDING}`);
    args.push(`--journal=${JOURNAL}`);
    return args.concat(game);
  }
  // A game left: its journal names its deal, arguments and language.
  const resume_arguments = (with_pack) => program_arguments(with_pack).concat(`--resume=${LEFT}`);
  // A replay names its own deal and game arguments; the language it was
  // played in is on its "# replay:" line. The URL's options are not its.
  function replay_arguments(text, with_pack) {
    const args = HOST_FLAGS.filter((f) => settings[f]).map((f) => `--${f}`);
    const line = /^# replay: .*$/m.exec(text);
    const lang = line && /--lang=([a-z]{2})\b/.exec(line[0]);
    args.push(`--lang=${lang ? lang[1] : 'ja'}`);
    if (with_pack) args.push('--data=/pack');
    args.push(`--replay=${WATCHED}`);
    return args;
  }
  // torva-YYYYMMDD-HHMMSS.txt, the game's start in local time.
  const two = (n) => String(n).padStart(2, '0');
  const replay_name = (d) => `torva-${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
                             `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}.txt`;

  // ---- the layout: small screens fold the buttons into a menu, a phone on
  // its side has the pad beside the screen. The canvas takes the largest
  // size that fits: a whole factor of device pixels when one comes near
  // it, else as the window's --sharp (a whole factor up, nearest
  // neighbour, then one smooth step down); 4:3 stretches rows so.
  const WHOLE_NEAR = 0.85;
  let aspect43 = false;
  function fold() {
    const small = window.innerWidth < 720 || window.innerHeight < 560;
    const b = document.body.classList;
    b.toggle('fold', small);
    b.toggle('side', small && b.contains('touch') && window.innerWidth > window.innerHeight);
  }
  function layout() {
    fold();
    const full = document.fullscreenElement === stage;
    const aw = full ? window.innerWidth : stage.clientWidth;
    const ah = full ? window.innerHeight : stage.clientHeight;
    const shape_h = aspect43 ? 480 : H, dpr = window.devicePixelRatio || 1;
    const fit = Math.max(Math.min((aw * dpr) / W, (ah * dpr) / shape_h), 1 / 64);  // device pixels a dot
    const whole = Math.floor(fit), sharp = aspect43 || whole < 1 || whole < WHOLE_NEAR * fit;
    const f = sharp ? fit : whole, up = sharp ? Math.max(1, Math.ceil(fit)) : 1;
    if (canvas.width !== W * up) {
      canvas.width = W * up;
      canvas.height = H * up;
      show_frame();
    }
    canvas.style.imageRendering = sharp ? 'auto' : '';
    canvas.style.width = `${(W * f) / dpr}px`;
    canvas.style.height = `${(shape_h * f) / dpr}px`;
    page.scale = { factor: f / dpr, device: f, sharp, up };
    for (const c of glyph_canvases) glyph_scale(c, c.dataset.screenScale === '1');
  }
  window.addEventListener('resize', layout);
  // Lines shown or hidden below it change the stage's size, not the window's.
  if (window.ResizeObserver) new ResizeObserver(() => layout()).observe(stage);
  window.addEventListener('orientationchange', layout);
  document.addEventListener('fullscreenchange', layout);

  // ---- the bell: queued beeps; the browser lets sound start only after a gesture
  let audio = null, bell_free_at = 0;
  const sound = { mute: settings.mute, volume: 100 };  // the program says at its start
  // Made just after the gesture's handlers, not in them: making a context can
  // hold the page for a tenth of a second or more, and the key that unlocked
  // it would reach the game that much late. The gesture still counts then.
  let unlocking = false;
  function open_sound() {
    unlocking = false;
    try {
      if (audio === null) audio = new AudioContext();
      if (audio.state === 'suspended') audio.resume();
    } catch (e) { audio = null; }
  }
  function unlock_sound() {
    if (unlocking || (audio !== null && audio.state === 'running')) return;
    unlocking = true;
    setTimeout(open_sound, 0);
  }
  // When each bell rang, how long after its tick, and when its tone is
  // heard (ms), so that a test can tell a bell on the clock's second from a
  // late one.
  const keep_last = (list, t) => {
    list.push(t);
    if (list.length > 1000) list.splice(0, 500);
  };
  function bell(late_ms) {
    page.bells++;
    keep_last(page.bell_at, performance.now());
    keep_last(page.bell_late, late_ms);
    if (sound.mute || sound.volume <= 0 || audio === null || audio.state !== 'running') return;
    const now = audio.currentTime, start = Math.max(now, bell_free_at);
    if (start - now > BELL_QUEUE_MAX * (BELL_TONE_S + BELL_GAP_S)) return;
    const tone = audio.createOscillator(), level = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = BELL_HZ;
    level.gain.value = 0.12 * Math.min(sound.volume, 100) / 100;
    tone.connect(level).connect(audio.destination);
    tone.start(start);
    tone.stop(start + BELL_TONE_S);
    bell_free_at = start + BELL_TONE_S + BELL_GAP_S;
    page.tones++;
    keep_last(page.tone_at, performance.now() + (start - now) * 1000);
  }
  // One label; whether it sounds is the button's pressed state.
  const show_sound = () => $('sound').setAttribute('aria-pressed', String(!sound.mute));
  window.addEventListener('keydown', unlock_sound, true);
  window.addEventListener('pointerdown', unlock_sound, true);

  // The program's way out is an exception that ends its last task; it is no error.
  const exit_status = (e) => { if (e.reason && e.reason.name === 'ExitStatus') e.preventDefault(); };
  window.addEventListener('unhandledrejection', exit_status);
  window.addEventListener('error', (e) => exit_status({ reason: e.error, preventDefault: () => e.preventDefault() }));

  // ---- one run of the program
  let compiled = null;  // the WebAssembly module, as a promise
  let first_frame_asked = false;  // the page's first frame drawn, its time asked of the next animation frame
  let run = null;       // { module, config, exited, stopping, ended, fs, recording, replay, started }
  // Fetched and compiled once, beginning while the page looks for a game left.
  function wasm_module() {
    if (compiled) return compiled;
    compiled = (async () => {
      try {
        // The site's page has begun it already (tools/mksite.py).
        return (await window.torva_compiling) || await WebAssembly.compileStreaming(fetch(WASM));
      } catch (e) {  // a host that serves .wasm without its type
        return WebAssembly.compile(await (await fetch(WASM)).arrayBuffer());
      }
    })();
    compiled.then(() => mark('compiled'), () => { compiled = null; });  // tried again at the next start
    return compiled;
  }
  // The program's runtime, torva.js: fetched while the page is read
  // (index.html preloads it), run from here, so that this script runs as
  // soon as it comes rather than after it.
  const runtime = new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = RUNTIME;
    script.onload = () => (typeof window.TorvaModule === 'function' ? resolve(window.TorvaModule)
                                                                    : reject(new Error(`${RUNTIME} holds no program`)));
    script.onerror = () => reject(new Error(`${RUNTIME} could not be loaded`));
    document.head.append(script);
  });
  runtime.catch(() => {});  // said when a game starts

  // ---- the whole font, for a text with characters the program leaves
  // out (a pack's labels, a file's name in a message): fetched once, and
  // given to every program from then on (web_host.cpp reads FONT_FILE).
  const FONT_FILE = '/torva-font.bin';
  let font = null, font_fetch = null;
  function whole_font() {
    if (font_fetch === null) {
      const failed = () => { font_fetch = null; return null; };  // asked again next time
      font_fetch = fetch(FONT).then((r) => (r.ok ? r.arrayBuffer() : failed()), failed)
        .then((b) => (b ? (font = new Uint8Array(b)) : failed()), failed);
    }
    return font_fetch;
  }
  // The program m shows every character of text (its non-ASCII ones, each
  // once) as the whole font would.
  function font_shows(m, text) {
    const odd = [...new Set(String(text).match(/[^\0-\x7f]/gu) || [])].join('');
    if (odd === '' || font !== null) return true;
    if (!m || odd.length > 1000) return false;
    try {
      m.stringToUTF8(odd, m._torva_text_buffer(), 4096);
      return m._torva_text_shown() === 1;
    } catch (e) { return false; }
  }
  function give_font(m) {
    try {
      m.FS.writeFile(FONT_FILE, font);
      return m._torva_load_font() === 1;
    } catch (e) { return false; }
  }

  // ---- the game's texts on the page in the game's own glyphs, so that
  // they read where no system font has Japanese; the text itself stays in a
  // visually hidden span, for assistive technology and tests.
  const glyph_canvases = new Set();
  // The text's glyphs as a canvas, a pixel a dot, ink where they are and
  // clear around them; null when no program can draw them.
  function glyph_canvas(module, text, ink) {
    try {
      const buffer = module._torva_text_buffer();
      module.stringToUTF8(text, buffer, 4096);
      const p = module._torva_text_mask();
      const heap = module.HEAPU8, at = new DataView(heap.buffer, p, 8);
      const w = at.getInt32(0, true), h = at.getInt32(4, true);
      if (w <= 0 || h <= 0) return null;
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      c.className = 'glyphs';
      c.setAttribute('aria-hidden', 'true');
      const x = c.getContext('2d'), img = x.createImageData(w, h), dots = heap.subarray(p + 8, p + 8 + w * h);
      for (let i = 0; i < w * h; i++) {
        if (!dots[i]) continue;
        img.data.set(ink, i * 4);
        img.data[i * 4 + 3] = 255;
      }
      x.putImageData(img, 0, 0);
      return c;
    } catch (e) {
      return null;  // a program that was stopped by a fault draws nothing
    }
  }
  // The screen's own whole factor (its square one), or 1; narrower than
  // the screen's width where the line is long (the height follows).
  function glyph_scale(c, screen_scale) {
    const f = screen_scale ? Math.max(1, Math.floor(canvas.clientWidth / W)) : 1;
    c.style.width = `${c.width * f}px`;
  }
  // Puts text into el as glyphs (and hidden text), or as plain text.
  function show_glyphs(el, text, ink, screen_scale) {
    for (const c of el.querySelectorAll('canvas.glyphs')) glyph_canvases.delete(c);
    // The program's module is its settings object, the exports added, even
    // when it ends before its start has resolved (a bad option).
    const module = run && (run.module || run.config);
    const c = module ? glyph_canvas(module, text, ink) : null;
    el.textContent = '';
    if (c === null) {
      el.textContent = text;
      return;
    }
    const words = document.createElement('span');
    words.className = 'words';
    words.textContent = text;
    c.dataset.screenScale = screen_scale ? '1' : '';
    glyph_scale(c, screen_scale);
    glyph_canvases.add(c);
    el.append(words, c);
    // Drawn again with the whole font, unless the text has changed since.
    if (!font_shows(module, text))
      whole_font().then((f) => { if (f && el.contains(words) && give_font(module)) show_glyphs(el, text, ink, screen_scale); });
  }
  const INK = { plain: [255, 255, 255], fatal: [255, 136, 136], button: [221, 221, 221] };

  // ---- the game's text for screen readers, as it changes: each row of the
  // text screen that now reads otherwise (its frames, boxes and blocks left
  // out), the round's clock only every ten seconds and in its last five;
  // at most once a second, and nothing while nothing changes.
  const SAY_EVERY_MS = 1000, SAY_SETTLE_MS = 300, SAY_WAIT_MOST_MS = 2000;
  const NOT_WORDS = /[\u2500-\u257F\u25A0-\u25FF\uFF3C\uFF0F]/g;
  const CLOCK = /TIME=\s*(\d+)/, BANNER = /^([\uFF21-\uFF3A\uFF41-\uFF5A] )+[\uFF21-\uFF3A\uFF41-\uFF5A]$/;
  let heard_lines = [], said_at = -Infinity, say_timer = null, waiting_since = 0;
  const to_say = new Map();  // row: its line, until it is said
  function heard() {
    const screen = page.screen();
    if (screen === null) return;
    const rows = screen.split('\n').slice(0, 25);
    let changed = false;
    rows.forEach((row, i) => {
      let line = row.replace(NOT_WORDS, ' ').replace(/[ \u3000]+/g, ' ').trim();
      const clock = CLOCK.exec(line);
      let said_clock = '';
      if (clock) {
        line = line.replace(clock[0], '').replace(/ +/g, ' ').trim();
        const t = Number(clock[1]);
        if (`TIME=${t}` !== heard_lines[100 + i] && (t % 10 === 0 || t <= 5)) said_clock = `TIME= ${t}`;
        heard_lines[100 + i] = `TIME=${t}`;
      }
      // (Lone big letters apart are a banner drawn in letters, no words.)
      if (line !== (heard_lines[i] || '') && line !== '' && !BANNER.test(line)) {
        to_say.set(i, line);
        changed = true;
      }
      heard_lines[i] = line;
      if (said_clock) {
        to_say.set(i, to_say.has(i) ? `${to_say.get(i)} ${said_clock}` : said_clock);
        changed = true;
      }
    });
    if (!changed) return;
    // What moves (the opening's letters) is said once it stands, or after two seconds.
    const now = performance.now();
    if (say_timer === null) waiting_since = now;
    else clearTimeout(say_timer);
    say_timer = setTimeout(say_what_changed, Math.max(said_at + SAY_EVERY_MS - now,
                                                      Math.min(SAY_SETTLE_MS, waiting_since + SAY_WAIT_MOST_MS - now), 0));
  }
  function say_what_changed() {
    say_timer = null;
    const lines = [...new Set([...to_say.entries()].sort((a, b) => a[0] - b[0]).map((e) => e[1]))];
    to_say.clear();
    if (lines.length) say_now(lines.join('\n'));
  }
  function say_now(text) {
    $('said').textContent = text;
    said_at = performance.now();
    page.said.push({ at: said_at, text });
    if (page.said.length > 200) page.said.splice(0, 100);
  }

  // ---- a line on the page: a drop refused, a parameter not taken
  function note(text) {
    const el = $('page-note');
    if (!text) {
      el.hidden = true;
      el.textContent = '';
      page.notes = [];
      return;
    }
    page.notes.push(text);
    el.hidden = false;
    el.textContent = page.notes.join('\n');
  }

  function show_message(text, fatal) {
    show_glyphs($('message-text'), text, fatal ? INK.fatal : INK.plain, true);
    message.classList.toggle('fatal', fatal);
    message.hidden = false;
    page.message = text;
    say_now(text);
    $('again').focus();
  }

  // replay: the text of a recorded game to play back, or undefined; left:
  // a game left (its journal as kept), to continue.
  async function start(pack, replay, left) {
    // A pack's labels and a replay's or a journal's lines are the game's to
    // show: the whole font first, when they need it.
    const before = run && (run.module || run.config);
    const labels = pack && pack.find((f) => f.name === 'labels.txt');
    if (![replay, left && left.text, labels && new TextDecoder().decode(labels.data)].every((t) => !t || font_shows(before, t)))
      await whole_font();
    if (run !== null && !run.ended) {
      run.stopping = true;
      if (run.module) run.module._torva_stop();
      await run.exited;
    }
    message.hidden = true;
    show_records_note('');
    page.message = null;
    heard_lines = [];
    page.status = null;
    page.running = false;
    page.replaying = replay !== undefined;
    $('save-replay').hidden = true;
    const out = [], err = [];
    let exit_now, frame_asked = false;
    const this_run = { module: null, stopping: false, ended: false, fs: null, text: null,
                       recording: replay === undefined && settings.record, replay, started: new Date(),
                       journal: replay === undefined, left, live: left === undefined, pack,
                       exited: new Promise((r) => { exit_now = r; }) };
    run = this_run;
    page.continued = false;
    show_recording();
    show_continued(this_run);
    let module, TorvaModule;
    try {
      [module, TorvaModule] = await Promise.all([wasm_module(), runtime]);
    } catch (e) {  // no network, and no worker's copies
      this_run.ended = true;
      page.status = 1;
      exit_now(1);
      show_message(`TORVA could not be loaded: ${e.message || e}`, true);
      return;
    }
    const ended = (status, why) => {
      if (this_run.ended) return;
      this_run.ended = true;
      page.running = false;
      page.status = status;
      // What was recorded is kept past the program's end, to be saved.
      this_run.text = recorded(this_run);
      show_continued(this_run);
      // A game left that does not play to where it was is set aside, and a
      // new one begins; one that ends by its own ways, or is left for
      // another game on the page, takes its journal with it. What fails
      // otherwise (a fatal message) keeps it, as a crash would.
      const refused = this_run.left !== undefined && !this_run.live && status !== 0;
      const gone = refused ? set_aside(left, err.join('\n'))
                           : this_run.journal && status === 0 ? forget_journal() : Promise.resolve();
      if (refused) {
        const why = (err.find((l) => l !== '') || `status ${status}`).split(LEFT).join('the journal').slice(0, 200);
        note(`the game left on ${left_when(left)} could not be continued (${why}); it is kept aside, and a new game begins`);
        gone.then(() => exit_now(status));
        start_pack(undefined);
        return;
      }
      gone.then(() => exit_now(status));
      show_recording();
      if (this_run.stopping) return;
      if (status === 0 && why === undefined) {
        // The farewell line, as the program leaves it on its terminal.
        show_message(out.length ? out[out.length - 1] : 'TORVA has ended.', false);
        show_records_note(this_run.records_told);
        if (this_run.text !== null) offer_replay(this_run, $('save-replay'));
      } else {
        page.pack = undefined;  // play again with the built-in pictures
        show_message(err.concat(why ? [why] : []).join('\n') || `TORVA stopped (status ${status}).`, true);
      }
    };
    TorvaModule(this_run.config = {
      canvas,
      torvaKeys: settings.keys,
      arguments: (this_run.args = replay !== undefined ? replay_arguments(replay, pack !== undefined)
                                : left !== undefined ? resume_arguments(pack !== undefined)
                                : program_arguments(pack !== undefined)).slice(),
      print: (line) => { out.push(line); },
      // The runtime's own "Aborted(...)" is no line of the program's: the
      // page says why it ended.
      printErr: (line) => { if (!/^Aborted\(/.test(line)) { err.push(line); console.warn(line); } },
      preRun: [(m) => {
        mark('program starts');
        this_run.fs = m.FS;
        if (font !== null) m.FS.writeFile(FONT_FILE, font);
        if (replay !== undefined) m.FS.writeFile(WATCHED, replay);
        if (left !== undefined) m.FS.writeFile(LEFT, left.text);
        if (pack === undefined) return;
        m.FS.mkdir('/pack');
        for (const f of pack) m.FS.writeFile(`/pack/${f.name}`, f.data);
      }],
      instantiateWasm: (imports, done) => {
        WebAssembly.instantiate(module, imports).then((instance) => {
          mark('instantiated');
          done(instance, module);
        });
        return {};
      },
      onExit: (status) => ended(status),
      onAbort: (what) => ended(1, err.length ? undefined : String(what || 'the program stopped')),
      // The frame changed: drawn at the next animation frame, once.
      torvaFrameChanged() {
        if (frame_asked) return;
        frame_asked = true;
        requestAnimationFrame(() => {
          frame_asked = false;
          if (!this_run.ended) this._torva_present();
        });
      },
      torvaFrame: (rgba) => {
        image.data.set(rgba);
        ctx.putImageData(image, 0, 0);
        show_frame();
        keep_last(page.frames, performance.now());
        // The records tables once this frame is up; for the page's first,
        // once the browser's frame that shows it has begun (a timer set now
        // can come before that frame).
        if (!this_run.drawn) {
          this_run.drawn = true;
          if (page.first_frame_ms !== null) setTimeout(() => ask_tables(this_run));
        }
        // The page's first frame: when the browser's next frame, which shows it, begins.
        if (page.first_frame_ms === null && !first_frame_asked) {
          first_frame_asked = true;
          mark('first frame drawn');
          requestAnimationFrame(() => {
            page.first_frame_ms = performance.now();
            mark('first frame');
            marking = false;
            install_worker();
            setTimeout(() => ask_tables(run));
          });
        }
        heard();
      },
      ...records_config(this_run),
      torvaBell: bell,
      torvaJournal: () => keep_journal(this_run, false),
      // The journal was no game to go on with: a new one begins in its place.
      torvaRefused: (why) => {
        set_aside(left, why);
        note(`the game left on ${left_when(left)} could not be continued (${why.slice(0, 200)}); it is kept aside, and a new game begins`);
        this_run.left = undefined;
        this_run.live = true;
      },
      // Caught up with the journal: from here on it is the game as played.
      torvaLive: () => {
        this_run.live = true;
        page.continued = true;
        show_continued(this_run);
      },
      torvaSound: (mute, volume) => { sound.mute = mute; sound.volume = volume; show_sound(); },
    }).then((m) => {
      this_run.module = m;
      show_lang();  // now in the game's glyphs
      if (this_run.ended) return;
      page.running = true;
      // Bindings from the URL or kept from before that do not read, for the keys line.
      page.key_problems = m.UTF8ToString(m._torva_load_keys());
      $('keys').classList.toggle('problem', page.key_problems !== '');
    },
            (e) => ended(1, String(e)));
    canvas.focus();
  }

  // Installed, or reloaded without a network, the page plays from the
  // worker's cache (a site made by tools/mksite.py has one); asked for
  // after the first frame, so that its copies do not slow the first load.
  function install_worker() {
    if ('serviceWorker' in navigator && WASM !== 'torva.wasm')
      navigator.serviceWorker.register('sw.js').catch(() => {});
  }

  // ---- recordings and replays
  // The recording as it stands (whole once the game has ended), or null.
  function recorded(r) {
    if (!r || !r.recording) return null;
    if (r.text !== null) return r.text;
    return so_far(r, RECORDING);
  }
  // A file the recorder writes, with what the program holds back to its end
  // while the game goes on; null when there is none.
  function so_far(r, file) {
    try {
      if (!r.fs) return null;
      const tail = r.module && !r.ended && r.module._torva_recording_tail
        ? r.module.UTF8ToString(r.module._torva_recording_tail(file === JOURNAL ? 1 : 0)) : '';
      return r.fs.readFile(file, { encoding: 'utf8' }) + tail;
    } catch (e) { return null; }
  }
  // Makes link a download of the run's recording.
  function offer_replay(r, link) {
    const text = recorded(r);
    if (text === null) return null;
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    link.download = replay_name(r.started);
    link.hidden = false;
    return link;
  }
  function show_recording() {
    $('record').setAttribute('aria-pressed', String(settings.record));
    $('save').hidden = !(run && run.recording && !run.ended);
    $('replay-note').hidden = !(run && run.replay !== undefined && !run.ended);
  }
  const is_replay = (f) => /\.txt$/i.test(f.name);
  const REPLAY_BYTES = 16 * 1024 * 1024;
  const watch = (text) => start(page.pack, text);

  // ---- the journal: the running game's recording so far, kept in
  // IndexedDB at each batch of input the program writes (one write in
  // flight, the next after it) and at once when the page is hidden or left,
  // so that a closed or killed tab loses nothing. A game that ends by its
  // own ways, or that the player leaves for another on the page, takes it
  // away; one that cannot be continued is kept aside under a key of its own.
  // Each address keeps its own (its parameters may ask for another game):
  // a reload, the tab opened again or the installed app finds it.
  const DB_NAME = 'torva', DB_STORE = 'journal', CURRENT = `current${location.search}`, REFUSED_KEPT = 5;
  let db = null;  // the database once open, so that a hidden page writes at once
  // True as soon as the database is known to be made by this visit (so it
  // holds no game left), false once it is open otherwise or cannot be.
  let db_new_now;
  const db_new = new Promise((resolve) => { db_new_now = resolve; });
  const db_open = new Promise((resolve) => {
    try {
      let req = window.torva_db;  // begun by index.html
      if (!req) {
        req = indexedDB.open(DB_NAME, 1);
        req.onupgradeneeded = () => req.result.createObjectStore(DB_STORE);
      }
      if (window.torva_db_new) db_new_now(true);
      else req.addEventListener('upgradeneeded', (e) => { if (e.oldVersion === 0) db_new_now(true); });
      if (req.readyState === 'done') return resolve(req.error ? null : (db = req.result));
      req.onsuccess = () => resolve(db = req.result);
      req.onerror = req.onblocked = () => resolve(null);
    } catch (e) { resolve(null); }  // no storage here: games are not kept
  });
  db_open.then(() => db_new_now(false));
  // fn(store) in one transaction, begun now when the database is open;
  // resolves with what fn's last request gave, or undefined.
  function journal_do(fn, mode = 'readwrite') {
    const on = (d) => new Promise((resolve) => {
      if (!d) return resolve(undefined);
      try {
        const tx = d.transaction(DB_STORE, mode);
        const req = fn(tx.objectStore(DB_STORE));
        tx.oncomplete = () => resolve(req ? req.result : undefined);
        tx.onerror = tx.onabort = () => resolve(undefined);
      } catch (e) { resolve(undefined); }
    });
    return db ? on(db) : db_open.then(on);
  }
  // A game worth keeping has had a key.
  const has_input = (text) => /^(hold|type|release|press) /m.test(text);
  function keep_journal(r, at_once) {
    if (!r || !r.journal || !r.live || r.ended) return;
    if (r.keeping && !at_once) {
      r.dirty = true;
      return;
    }
    const text = so_far(r, JOURNAL);
    if (text === null || !has_input(text)) return;
    r.keeping = true;
    r.dirty = false;
    page.journal_writes++;
    journal_do((s) => s.put({ text, pack: r.pack || null, saved: Date.now() }, CURRENT)).then(() => {
      r.keeping = false;
      if (r.dirty) keep_journal(r, false);
    });
  }
  const keep_now = () => keep_journal(run, true);
  document.addEventListener('visibilitychange', () => { if (document.hidden) keep_now(); });
  window.addEventListener('pagehide', keep_now);
  const forget_journal = () => journal_do((s) => s.delete(CURRENT));
  // The game left, as kept, or null; what is no journal of ours is set aside.
  async function left_game() {
    if (await db_new) return null;  // not waiting for the new database to open
    const left = await journal_do((s) => s.get(CURRENT), 'readonly');
    if (left === undefined || left === null) return null;
    const pack_ok = (p) => p === null || (Array.isArray(p) && p.length <= PACK.files &&
      p.every((f) => f && typeof f.name === 'string' && SAFE_NAME.test(f.name) && f.data instanceof Uint8Array &&
                     f.data.length <= (f.name === 'rgb.dat' ? PACK.list_bytes : PACK.picture_bytes)) &&
      p.some((f) => f.name === 'rgb.dat') && pack_problem(p) === null);
    if (typeof left !== 'object' || typeof left.text !== 'string' || left.text.length > REPLAY_BYTES ||
        !pack_ok(left.pack === undefined ? null : left.pack)) {
      await set_aside(left, 'not a journal of this page');
      note('a game left could not be continued (not a journal of this page); it is kept aside, and a new game begins');
      return null;
    }
    return left;
  }
  // Kept under a key of its own (the last few of them), never deleted at once.
  function set_aside(left, why) {
    const at = Date.now();
    return journal_do((s) => {
      s.put({ journal: left, why, at }, `refused-${at}`);
      s.delete(CURRENT);
      const keys = s.getAllKeys();
      keys.onsuccess = () => {
        const old = keys.result.filter((k) => /^refused-\d+$/.test(k) && k !== `refused-${at}`)
          .sort((a, b) => Number(a.slice(8)) - Number(b.slice(8)));
        for (const k of old.slice(0, Math.max(0, old.length - (REFUSED_KEPT - 1)))) s.delete(k);
      };
      return keys;
    });
  }
  // A game left continues by itself; "new game" beside it gives it up.
  const left_when = (left) => new Date(left.saved).toLocaleString('en-GB', { dateStyle: 'medium', timeStyle: 'short' });
  function show_continued(r) {
    const on = !!(r && r.left && r.live && !r.ended);
    if (on) $('resume-text').textContent = `continued: the game left on ${left_when(r.left)}`;
    if ($('resume-note').hidden === !on) return;
    $('resume-note').hidden = !on;
    layout();  // the line takes height from the screen's
  }
  const continue_game = (left) => start_pack(left.pack || undefined, left);

  // ---- the player's own pack: a folder or files, dropped or picked. It is
  // read and checked as the game would read it before the running game is
  // given up; what is wrong is a line on the page, naming the file dropped.
  const SAFE_NAME = /^[^/\\\0]+$/;
  const NOT_A_PACK = 'not a picture pack: drop a folder made by torva-pack, or its files';
  // rgb.dat: a count byte and six entries of a name and 48 colour bytes at
  // most; a picture: a header and 4 bytes a group of eight pixels, the
  // header's three digits a side bounding them.
  const PACK = { files: 16, list_bytes: 4096, picture_bytes: 16 + 4 * (Math.floor(999 / 8) + 1) * 1000,
                 screen_w: 640, screen_h: 400, pictures_min: 4, pictures_max: 6 };
  // The pack's files as {name, data}, or a string: why it is refused.
  async function read_pack(files) {
    files = files.filter((f) => SAFE_NAME.test(f.name) && f.name !== '.' && f.name !== '..');
    const list = files.find((f) => f.name === 'rgb.dat');
    if (!list) return NOT_A_PACK;
    if (files.length > PACK.files) return `${files.length} files: a pack is rgb.dat and ${PACK.pictures_max} pictures at most`;
    for (const f of files) {
      const most = f === list ? PACK.list_bytes : PACK.picture_bytes;
      if (f.size > most) return `${f.name}: ${f.size} bytes, more than a pack's file holds (${most})`;
    }
    const pack = [];
    for (const f of files) {
      try {
        pack.push({ name: f.name, data: new Uint8Array(await f.arrayBuffer()) });
      } catch (e) {
        return `${f.name}: could not be read (${e.name || e})`;
      }
    }
    return pack_problem(pack) || pack;
  }
  // The first thing the game would stumble on, or null.
  function pack_problem(pack) {
    const file = (name) => pack.find((f) => f.name === name);
    const list = file('rgb.dat').data;
    if (list.length === 0) return 'rgb.dat: empty';
    const last = list[0];
    if (last + 1 < PACK.pictures_min || last + 1 > PACK.pictures_max)
      return `rgb.dat: lists ${last + 1} pictures; the game takes ${PACK.pictures_min} to ${PACK.pictures_max}`;
    let at = 1;
    for (let i = 0; i <= last; i++) {
      // The name field: up to 8 bytes, a line feed ending it early.
      const field = [];
      while (field.length < 8 && at < list.length) {
        field.push(list[at++]);
        if (field[field.length - 1] === 10) break;
      }
      if (at + 48 > list.length) return `rgb.dat: cut short in entry ${i + 1}`;
      at += 48;
      const end = field.indexOf(0);
      const name = new TextDecoder('latin1').decode(new Uint8Array(end < 0 ? field : field.slice(0, end)));
      const picture = SAFE_NAME.test(name) && name !== '..' && !name.includes('\n') ? file(name) : undefined;
      if (!picture) return `rgb.dat: entry ${i + 1} names the picture "${name}", which is not among the files`;
      const head = /^\s*([-+]?\d{1,3}),\s*([-+]?\d{1,3}),\s*([-+]?\d{1,3}),\s*([-+]?\d{1,3})/
        .exec(new TextDecoder('latin1').decode(picture.data.subarray(0, 32)));
      if (!head) return `${name}: no picture header (left,top,right,bottom)`;
      const [l, t, r, b] = head.slice(1).map(Number);
      if (l < 0 || t < 0 || r >= PACK.screen_w || b >= PACK.screen_h || l > r || t > b)
        return `${name}: its header ${l},${t},${r},${b} is outside the screen`;
      const bytes = 4 * (Math.floor((r - l) / 8) + 1) * (b - t + 1);
      if (picture.data.length - head[0].length < bytes)
        return `${name}: cut short (${picture.data.length - head[0].length} of ${bytes} bytes of pixels)`;
    }
    return null;
  }
  // A pack that reads starts a game with it; one that does not leaves the game be.
  async function take_pack(files) {
    const pack = await read_pack(files);
    if (typeof pack === 'string') {
      note(pack);
      return;
    }
    note('');
    return start_pack(pack);
  }
  // A replay holds at least one step after its header's comments and deal.
  const replay_steps = (text) => text.split('\n').some((l) => /^(press|type|release|hold)\b/.test(l.trim()));
  function watch_file(text) {
    if (!replay_steps(text)) {
      note('nothing to replay');
      return;
    }
    note('');
    return watch(text);
  }
  function entry_files(entry) {  // the files directly in a dropped folder
    return new Promise((resolve) => {
      const reader = entry.createReader(), all = [];
      const more = () => reader.readEntries((list) => {
        if (list.length === 0) {
          Promise.all(all.filter((e) => e.isFile).map((e) => new Promise((r) => e.file(r, () => r(null)))))
            .then((fs) => resolve(fs.filter((x) => x)));
          return;
        }
        all.push(...list);
        more();
      }, () => resolve([]));
      more();
    });
  }
  async function dropped_files(dt) {
    const files = [];
    const entries = [...dt.items].map((i) => (i.webkitGetAsEntry ? i.webkitGetAsEntry() : null));
    if (entries.some((e) => e && e.isDirectory)) {
      for (const e of entries) {
        if (e && e.isDirectory) files.push(...await entry_files(e));
        else if (e && e.isFile) files.push(await new Promise((r) => e.file(r, () => r(null))));
      }
      return files.filter((x) => x);
    }
    return [...dt.files];
  }
  document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dragging'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', async (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    let files;
    try {
      files = await dropped_files(e.dataTransfer);
    } catch (x) {
      return note(`the drop could not be read (${x.name || x})`);
    }
    if (files.length === 1 && is_replay(files[0])) return read_replay(files[0]);
    return take_pack(files);
  });
  $('pick').addEventListener('click', () => $('files').click());
  $('files').addEventListener('change', async (e) => {
    const files = [...e.target.files];
    e.target.value = '';
    if (files.length) await take_pack(files);
  });
  async function read_replay(f) {
    if (f.size > REPLAY_BYTES) return note(`${f.name}: ${f.size} bytes, more than a replay holds (${REPLAY_BYTES})`);
    try {
      return watch_file(await f.text());
    } catch (x) {
      return note(`${f.name}: could not be read (${x.name || x})`);
    }
  }

  $('watch').addEventListener('click', () => $('replay-file').click());
  $('replay-file').addEventListener('change', async (e) => {
    const f = e.target.files[0];
    e.target.value = '';
    if (f) await read_replay(f);
  });

  // ---- buttons
  $('again').addEventListener('click', () => start(page.pack));
  $('new-game').addEventListener('click', () => {
    start(page.pack);
    canvas.focus();
  });
  $('record').addEventListener('click', () => {
    // The program's options are fixed at its start: from the next game on.
    remember('record', !settings.record);
    show_recording();
    canvas.focus();
  });
  $('save').addEventListener('click', () => {
    const link = offer_replay(run, $('save-link'));
    if (link) link.click();
    canvas.focus();
  });
  $('aspect').addEventListener('click', (e) => {
    aspect43 = !aspect43;
    e.currentTarget.setAttribute('aria-pressed', String(aspect43));
    layout();
    canvas.focus();
  });
  $('full').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    canvas.focus();
  });
  canvas.addEventListener('pointerdown', () => canvas.focus());
  $('menu').addEventListener('click', () => {
    const open = $('menu-items').classList.toggle('open');
    $('menu').setAttribute('aria-expanded', String(open));
  });
  // A button of the menu chosen: the menu folds again.
  $('menu-items').addEventListener('click', (e) => {
    if (e.target.closest('button') === null) return;
    $('menu-items').classList.remove('open');
    $('menu').setAttribute('aria-expanded', 'false');
  });
  // The line that says how to give the game the keys, while it has them not.
  canvas.addEventListener('focus', () => document.body.classList.add('canvas-focused'));
  canvas.addEventListener('blur', () => document.body.classList.remove('canvas-focused'));
  const live = () => (run && run.module && !run.ended ? run.module : null);
  const show_marks = () => $('marks').setAttribute('aria-pressed', String(settings.marks));
  $('marks').addEventListener('click', () => {
    remember('marks', !settings.marks);
    show_marks();
    if (live()) live()._torva_set_marks(settings.marks ? 1 : 0);
    canvas.focus();
  });
  $('sound').addEventListener('click', () => {
    sound.mute = !sound.mute;
    remember('mute', sound.mute);
    show_sound();
    canvas.focus();
  });
  const show_lang = () => {
    const b = $('lang');
    if (settings.lang === 'en') show_glyphs(b, '日本語', INK.button, false);
    else b.textContent = 'English';
    b.lang = settings.lang === 'en' ? 'ja' : 'en';
  };
  $('lang').addEventListener('click', () => {
    // The texts are chosen when the program starts: a new game in the other.
    remember('lang', settings.lang === 'en' ? 'ja' : 'en');
    show_lang();
    start(page.pack);
  });
  $('keys').addEventListener('click', () => {
    const form = $('keys-form');
    form.hidden = !form.hidden;
    $('keys-text').value = settings.keys;
    $('keys-problems').textContent = page.key_problems;
    if (!form.hidden) $('keys-text').focus();
  });
  $('keys-form').addEventListener('submit', (e) => {
    e.preventDefault();
    remember('keys', $('keys-text').value.trim());
    const m = live();
    if (m) {
      m.torvaKeys = settings.keys;
      const problems = page.key_problems = m.UTF8ToString(m._torva_load_keys());
      $('keys-problems').textContent = problems;
      $('keys').classList.toggle('problem', problems !== '');
      if (problems) return;
    }
    $('keys-form').hidden = true;
    canvas.focus();
  });

  // ---- the player's records: kept by the program in this browser's
  // storage, as a file of its own natively; the tables it makes of them are
  // shown under the records button, and what a game broke after its end.
  const RECORDS = 'torva-records';
  function records_config(this_run) {
    let kept = '';
    try { kept = localStorage.getItem(RECORDS) || ''; } catch (e) { /* no storage: none kept */ }
    return {
      torvaRecords: kept,
      torvaRecordsSave(text) {
        try { localStorage.setItem(RECORDS, text); return true; } catch (e) { return false; }
      },
      // Damaged records are put aside under a name of their own, never deleted.
      torvaRecordsAside() {
        try {
          const as = `${RECORDS}.damaged-${new Date().toISOString()}`;
          localStorage.setItem(as, localStorage.getItem(RECORDS) || '');
          localStorage.removeItem(RECORDS);
          return as;
        } catch (e) { return ''; }
      },
      torvaRecordsTables(ja, en) {
        page.records = { ja, en };
        show_records();
      },
      torvaRecordsTold(lines) { this_run.records_told = lines; },
    };
  }
  // The tables of a running program, made once its first frame is up (or
  // when the records are opened before it).
  function ask_tables(r) {
    if (!r || r.tables_asked || r.ended || !r.config || !r.config._torva_records_tables) return;
    r.tables_asked = true;
    try { r.config._torva_records_tables(); } catch (e) { /* a program stopped by a fault */ }
  }
  function show_records() {
    $('records-text').textContent = page.records[settings.lang === 'en' ? 'en' : 'ja'] || '';
  }
  function show_records_note(lines) {
    const el = $('records-note');
    el.textContent = lines ? lines.replace(/^torva: /gm, '').trim() : '';
    el.hidden = !lines;
    page.records_note = el.textContent;
  }
  $('records').addEventListener('click', () => {
    const panel = $('records-panel');
    panel.hidden = !panel.hidden;
    $('records').setAttribute('aria-expanded', String(!panel.hidden));
    ask_tables(run);
    show_records();
    if (!panel.hidden) $('records-text').focus();
  });

  // ---- the touch pad
  // e: the pointer event, whose time the game takes (it may have waited
  // behind a busy page).
  const pad_key = (code, down, e = null) => {
    if (run && run.module && !run.ended)
      run.module._torva_pad(code, down ? 1 : 0, e && e.timeStamp ? Math.max(0, performance.now() - e.timeStamp) : 0);
  };
  for (const b of document.querySelectorAll('#pad [data-key]')) {
    const code = PAD[b.dataset.key];
    let held = false;
    const up = (e) => { if (held) { held = false; pad_key(code, false, e); } };
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      if (b.setPointerCapture) try { b.setPointerCapture(e.pointerId); } catch (x) { /* gone already */ }
      held = true;
      pad_key(code, true, e);
    });
    for (const t of ['pointerup', 'pointercancel', 'lostpointercapture']) b.addEventListener(t, up);
    b.addEventListener('contextmenu', (e) => e.preventDefault());
  }
  $('quit').addEventListener('click', () => {
    if (!confirm('Quit TORVA? (SHIFT+ESC)')) return;
    pad_key(PAD.SHIFT, true);
    pad_key(PAD.ESC, true);
    setTimeout(() => { pad_key(PAD.ESC, false); pad_key(PAD.SHIFT, false); }, 100);
  });
  const params = new URLSearchParams(location.search);
  if (params.get('pad') === '1' || navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches)
    document.body.classList.add('touch');
  fold();

  // ---- for tests and the curious: the game's state and its frame
  const page = window.torva = {
    frames: [], said: [], notes: [], first_frame_ms: null, bells: 0, tones: 0, bell_at: [], bell_late: [], tone_at: [], key_problems: '', status: null, message: null, running: false, pack: undefined,
    replaying: false, records: { ja: '', en: '' }, records_note: '', continued: false, journal_writes: 0, journal_key: CURRENT,
    // The journal as kept now (a game left), or null.
    async journal() { return (await journal_do((s) => s.get(CURRENT), 'readonly')) || null; },
    // Every journal set aside: [{ key, why }].
    async set_aside() {
      const keys = (await journal_do((s) => s.getAllKeys(), 'readonly')) || [];
      const out = [];
      for (const key of keys.filter((k) => /^refused-/.test(k)))
        out.push({ key, why: (await journal_do((s) => s.get(key), 'readonly')).why });
      return out;
    },
    state() {
      if (!run || !run.module) return null;
      return JSON.parse(run.module.UTF8ToString(run.module._torva_state()));
    },
    screen() {
      if (!run || !run.module) return null;
      return run.module.UTF8ToString(run.module._torva_screen());
    },
    frame() {
      if (!run || !run.module) return null;
      const p = run.module._torva_frame();
      return run.module.HEAPU8.slice(p, p + FRAME_BYTES);
    },
    canvas_pixels() { return ctx.getImageData(0, 0, W, H).data; },
    // How often the running game has slept so far (each a wake of the page).
    sleeps() { return run && run.module ? run.module.torvaSleeps || 0 : 0; },
    settings() { return { ...settings, sound_off: sound.mute, volume: sound.volume }; },
    // The host options the URL takes, by name.
    url_options: URL_OPTIONS,
    // What the running or last game was started with.
    arguments() { return run && run.args ? run.args.slice() : null; },
    // files: [{ name, data: Uint8Array }], as a drop gives them.
    play_pack(files) { return start_pack(files); },
    // As a drop or a pick gives them: File objects.
    take_pack,
    restart() { return start(page.pack); },
    // The running or last game's recording and the name it is saved under.
    replay() { return recorded(run); },
    replay_name() { return run ? replay_name(run.started) : null; },
    watch,
    // The whole font has been fetched.
    whole_font() { return font !== null; },
  };
  const start_pack = (p, left) => { page.pack = p; return start(p, undefined, left); };
  show_marks();
  show_sound();
  show_lang();
  show_recording();
  layout();
  if (location.protocol === 'file:') {
    // The browser lets no page opened from a file fetch its program.
    show_message('TORVA must be served over http, not opened as a file.\n' +
                 'In its source tree: make web-serve, then open http://127.0.0.1:8098/\n' +
                 'or serve this folder with any static server (python3 -m http.server).', true);
    $('again').hidden = true;
    return;
  }
  for (const n of url_notes()) note(n);
  if (wants_help()) {
    show_message(PAGE_HELP, false);
    $('again').textContent = 'play';
    $('again').addEventListener('click', () => { $('again').textContent = 'play again'; }, { once: true });
    return;
  }
  // The program is fetched meanwhile.
  wasm_module().catch(() => {});
  left_game().then((left) => {
    mark('journal looked up');
    return left ? continue_game(left) : start_pack(undefined);
  });
})();
