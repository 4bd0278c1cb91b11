# Shared by the black-box scripts: need TOOL... ends the test as failed
# when a tool it runs is missing, naming the Debian package that brings it
# (make test installs them all; the Makefile's TEST_PKGS lists them).
need_package() {
  case "$1" in
    xvfb-run | Xvfb) echo xvfb ;;
    convert | identify | import | stream | compare) echo imagemagick ;;
    desktop-file-validate) echo desktop-file-utils ;;
    appstreamcli) echo appstream ;;
    man | lexgrog) echo man-db ;;
    col) echo bsdextrautils ;;
    xdpyinfo) echo x11-utils ;;
    ps) echo procps ;;
    cc) echo gcc ;;
    c++) echo g++ ;;
    setsid | script) echo util-linux ;;
    dpkg-query) echo dpkg ;;
    dpkg-architecture) echo dpkg-dev ;;
    dbus-run-session) echo dbus-daemon ;;
    *) echo "$1" ;;  # xdotool, xauth, tmux, python3, openbox, retroarch
  esac
}
need() {
  local tool
  for tool; do
    command -v "$tool" > /dev/null && continue
    echo "FAIL: $tool is missing: install the Debian package $(need_package "$tool") (make deps-test does)" >&2
    exit 1
  done
}
