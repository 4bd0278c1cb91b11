# Shared by the RetroArch scripts: Debian's retroarch running the core
# under an Xvfb of its own, in a private D-Bus session, with a config of
# its own in a scratch folder (no user config read or written, no sound
# card, no GPU screenshot: the screenshot is the core's own frame).
# Sourced after TORVA is set, with the tools the script needs as
# arguments: the core is CORE, by default the torva_libretro.so beside
# TORVA, and its info file is in RA_INFO, by default beside the core;
# exits 77 when there is no core. RA_LOAD: what -L names, by default
# CORE. Leaves a scratch $WORK, removed on exit with what the script
# started. Calls:
#   ra_setup              Xvfb, folders and the config
#   ra_set KEY VALUE      a line of the config (set again: replaced)
#   ra_option KEY VALUE   a core option (torva_seed ...)
#   ra_run FRAMES PNG [ARGS...]  N frames, then the last frame as PNG
#   ra_start [ARGS...]    in the background: RA_PID is retroarch's own pid
#   ra_wait_window        RA_WIN: its window, focused (keys go to it)
#   ra_cmd COMMAND...     UDP commands to it; the questions' answers on stdout
#   ra_stop               ends it by pid and waits
#   ra_state_blob FILE    the core's bytes of a state file RetroArch wrote
#   ra_rgb PNG RGB        the picture's RGB bytes (to compare whatever the encoder)
#   ra_window_is RGB 0|1 TENTHS  until the window shows that picture (0) or not (1)
#   ra_headless_rgb NAME SEED LINE...  the headless shot after the script's
#                         lines as $WORK/NAME.rgb
#   ra_wait_prompt SEED   until the window shows the headless prompt of the
#                         deal ($WORK/prompt.rgb)
# What retroarch said (with the core's log) is in $RA/log.txt.
source "$(dirname "${BASH_SOURCE[0]}")/need.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../tools/procs.sh"
CORE=${CORE:-$(dirname "$TORVA")/torva_libretro.so}
RA_INFO=${RA_INFO:-$(dirname "$CORE")}
[ -f "$CORE" ] || { echo "skip: no libretro core beside $TORVA"; exit 77; }
# A sanitizer's runtime is the loading program's, and RetroArch has none.
if grep -qa __asan_init "$CORE"; then echo "skip: a core built with AddressSanitizer is for our own test front-end"; exit 77; fi
need retroarch dbus-run-session Xvfb xauth xdotool python3 "$@"
WORK=$(mktemp -d)
trap 'procs_end; rm -rf "$WORK"' EXIT
RA=$WORK/ra

ra_setup() {
  mkdir -p "$RA"/{states,saves,system,shots,home,runtime} || return 1
  chmod 700 "$RA/runtime"
  procs_xvfb "$RA" "${RA_SCREEN:-1024x768}x24" || return 1
  : > "$RA/retroarch.cfg"
  : > "$RA/options.cfg"
  # GL on Mesa's software renderer (Debian's retroarch has no plain X
  # video driver; with sdl2 the screenshot is black). gamemode asks D-Bus
  # for a service that is not there and aborts.
  ra_set video_driver gl
  ra_set input_driver x
  ra_set audio_driver null
  ra_set audio_enable false
  ra_set video_vsync false
  # Paced by the core's frame rate all the same (neither sound nor vsync
  # paces it here): the game's time goes as the clock's.
  ra_set vrr_runloop_enable true
  ra_set video_gpu_screenshot false
  ra_set gamemode_enable false
  ra_set video_scale 1
  ra_set video_smooth false
  ra_set config_save_on_exit false
  ra_set menu_driver rgui
  ra_set pause_nonactive false
  ra_set video_font_enable false
  ra_set menu_show_core_updater false
  # The core's info file beside it: without it RetroArch takes the core for
  # one without save states.
  ra_set libretro_directory "$(dirname "$CORE")"
  ra_set libretro_info_path "$RA_INFO"
  ra_set global_core_options true
  ra_set core_options_path "$RA/options.cfg"
  ra_set savestate_directory "$RA/states"
  ra_set savefile_directory "$RA/saves"
  ra_set system_directory "$RA/system"
  ra_set screenshot_directory "$RA/shots"
  ra_set savestate_file_compression false
  ra_set savestate_thumbnail_enable false
  ra_set content_history_path "$RA/history.lpl"
  ra_set history_list_enable false
  ra_set log_verbosity true
  ra_set frontend_log_level 1
  ra_set libretro_log_level 0
  # Game Focus: the whole keyboard is the core's (typed characters reach
  # it only so), no hotkeys; nor do ESC and F1 quit or open the menu
  # without it.
  ra_set input_auto_game_focus 1
  ra_set input_exit_emulator nul
  ra_set input_menu_toggle nul
}

# KEY = "VALUE" in FILE, replacing an earlier line of KEY.
ra_line() {
  local file=$1 key=$2 value=$3
  sed -i "/^$key = /d" "$file"
  printf '%s = "%s"\n' "$key" "$value" >> "$file"
}
ra_set() { ra_line "$RA/retroarch.cfg" "$1" "$2"; }
ra_option() { ra_line "$RA/options.cfg" "$1" "$2"; }

# retroarch inside its own D-Bus session, with HOME and XDG folders in the
# scratch folder; the shell in between becomes retroarch (exec) after
# writing its pid.
ra_argv() {
  RA_ARGV=(env HOME="$RA/home" XDG_CONFIG_HOME="$RA/home/.config" XDG_RUNTIME_DIR="$RA/runtime"
    dbus-run-session -- bash -c 'echo $$ > "$0"; exec retroarch "$@"' "$RA/pid"
    --config "$RA/retroarch.cfg" -L "${RA_LOAD:-$CORE}")
}

ra_run() {
  local frames=$1 png=$2
  shift 2
  rm -f "$png"
  ra_argv
  # A bound on a run that never ends, well above a slow machine's time
  # (timeout ends the whole group: the session and retroarch).
  timeout -k 5 120 "${RA_ARGV[@]}" --max-frames="$frames" --max-frames-ss --max-frames-ss-path="$png" "$@" \
    >> "$RA/log.txt" 2>&1
}

ra_start() {
  RA_PORT=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  ra_set network_cmd_enable true
  ra_set network_cmd_port "$RA_PORT"
  rm -f "$RA/pid"
  ra_argv
  "${RA_ARGV[@]}" "$@" >> "$RA/log.txt" 2>&1 &
  RA_SESSION=$!
  procs_add "$RA_SESSION"
  local i
  for ((i = 0; i < 100; i++)); do
    [ -s "$RA/pid" ] && break
    sleep 0.1
  done
  RA_PID=$(cat "$RA/pid" 2> /dev/null)
  [ -n "$RA_PID" ] || return 1
  procs_add "$RA_PID"
  # The session's own bus, ended by pid too: a session ended before it has
  # reaped retroarch leaves its bus behind.
  local p
  RA_BUS=
  for p in $(cat "/proc/$RA_SESSION/task/$RA_SESSION/children" 2> /dev/null); do
    [ "$(cat "/proc/$p/comm" 2> /dev/null)" = dbus-daemon ] && RA_BUS=$p
  done
  [ -z "$RA_BUS" ] || procs_add "$RA_BUS"
}

ra_wait_window() {
  local i
  RA_WIN=
  for ((i = 0; i < 200; i++)); do
    procs_alive "$RA_PID" || return 1
    RA_WIN=$(xdotool search --onlyvisible --name '^RetroArch' 2> /dev/null | head -1)
    [ -n "$RA_WIN" ] && break
    sleep 0.1
  done
  [ -n "$RA_WIN" ] && xdotool windowfocus --sync "$RA_WIN"
}

ra_cmd() {
  python3 - "$RA_PORT" "$@" <<'EOF'
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(5)
for n, command in enumerate(sys.argv[2:]):
    # RetroArch takes a command as a hotkey's press: one a frame or two,
    # else the same ones at once are one.
    if n > 0:
        time.sleep(0.04)
    s.sendto(command.encode(), ("127.0.0.1", int(sys.argv[1])))
    # Only the questions are answered.
    if command.startswith(("GET_", "VERSION")):
        try:
            print(s.recvfrom(4096)[0].decode().strip())
        except socket.timeout:
            pass
EOF
}

# retroarch first; the D-Bus session then ends by itself with its bus
# (given 5 s), else both are ended.
ra_stop() {
  local i
  [ -n "${RA_PID:-}" ] && procs_stop "$RA_PID"
  for ((i = 0; i < 50; i++)); do
    procs_alive "${RA_SESSION:-}" || break
    sleep 0.1
  done
  [ -n "${RA_SESSION:-}" ] && procs_stop "$RA_SESSION"
  [ -n "${RA_BUS:-}" ] && procs_stop "$RA_BUS"
  RA_PID= RA_SESSION= RA_BUS=
}

# The core's own bytes of a RetroArch state file (uncompressed: the
# config says so): the MEM block of its RASTATE container, without the
# zeros RetroArch may pad it with.
ra_state_blob() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
if not data.startswith(b"RASTATE"):
    sys.exit("not a RetroArch state")
at = 8
while at + 8 <= len(data):
    name, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
    if name == b"MEM ":
        sys.stdout.buffer.write(data[at + 8:at + 8 + size].rstrip(b"\0"))
        sys.exit(0)
    at += 8 + (size + 7) // 8 * 8
sys.exit("no MEM block")
PY
}

ra_rgb() { stream -map rgb -storage-type char "$1" "$2"; }

ra_window_is() {
  local want=$1 same=$2 i
  for ((i = 0; i < $3; i++)); do
    import -window "$RA_WIN" "$WORK/window.png" 2> /dev/null && ra_rgb "$WORK/window.png" "$WORK/window.rgb" &&
      { cmp -s "$WORK/window.rgb" "$want"; [ $? = "$same" ]; } && return 0
    sleep 0.1
  done
  return 1
}

ra_headless_rgb() {
  local name=$1 seed=$2
  shift 2
  printf '%s\n' "$@" "shot $WORK/$name.png" > "$WORK/$name.txt"
  "$TORVA" --frontend=headless --seed="$seed" --script="$WORK/$name.txt" > /dev/null &&
    ra_rgb "$WORK/$name.png" "$WORK/$name.rgb"
}

ra_wait_prompt() {
  ra_headless_rgb prompt "$1" 'until "game start."' && ra_window_is "$WORK/prompt.rgb" 0 300
}
