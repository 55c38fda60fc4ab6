#!/usr/bin/env bash
# Builds the desktop launcher with mingw-w64 and tests it: the command-line builder natively with
# GoogleTest, the real program under wine in a fresh prefix. Wine is given an Xvfb display: without
# one it refuses to show a message box at all, with one the box really shows and launch_probe reads
# its title and text and answers it, so nothing waits on a modal box. Every wine call is under a
# time limit as well. Installs what it needs when missing. Ends with "N passed, N failed".
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
module=$(dirname "$here")
build=${DESKTOP_BUILD:-$(dirname "$module")/build-desktop}
export DEBIAN_FRONTEND=noninteractive

# ---- tools -------------------------------------------------------------------------------------
# Another apt may hold the lock (a setup script running beside us): wait for it, don't fight it.
apt_wait() {
  local try log="${TMPDIR:-/tmp}/desktop_setup-apt.$$"
  for try in $(seq 1 60); do
    if apt-get -o DPkg::Lock::Timeout=30 "$@" </dev/null >"$log" 2>&1; then rm -f "$log"; return 0; fi
    grep -qiE 'could not get lock|unable to (acquire|lock)' "$log" || { cat "$log"; rm -f "$log"; return 1; }
    sleep 5
  done
  rm -f "$log"
  return 1
}
need=()
have() { command -v "$1" >/dev/null 2>&1; }
have x86_64-w64-mingw32-g++ || need+=(mingw-w64)
have wine || need+=(wine)
[ -x /usr/lib/wine/wine64 ] || have wine64 || need+=(wine64)
have Xvfb || need+=(xvfb)
have g++ || need+=(g++)
have make || need+=(make)
[ -f /usr/src/googletest/googletest/src/gtest-all.cc ] || need+=(googletest)
if [ ${#need[@]} -gt 0 ]; then
  echo "desktop_setup: installing ${need[*]}"
  # A fresh machine may have no package lists yet: fetch them once when the install can't find one.
  if ! apt_wait install -y -qq --no-install-recommends "${need[@]}" >/dev/null; then
    apt_wait update -qq
    apt_wait install -y -qq --no-install-recommends "${need[@]}" ||
      { echo "desktop_setup: cannot install ${need[*]}"; echo "0 passed, 1 failed"; exit 1; }
  fi
fi

# ---- build -------------------------------------------------------------------------------------
if ! make -s -C "$module" BUILD="$build" -j2 all native; then
  echo "desktop_setup: build failed"
  echo "0 passed, 1 failed"
  exit 1
fi

passed=0
failed=0

# ---- native test of the command-line builder ----------------------------------------------------
native_out=$("$build/command_line_test" 2>&1)
native_rc=$?
echo "$native_out" | grep -E '^\[ *(OK|FAILED) *\] [A-Za-z]' || true
n_ok=$(echo "$native_out" | grep -cE '^\[ +OK \] ')
n_bad=$(echo "$native_out" | sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\{0,1\}, listed below.*/\1/p')
passed=$((passed + n_ok))
failed=$((failed + ${n_bad:-0}))
[ $native_rc -ne 0 ] && [ -z "$n_bad" ] && { echo "FAIL: command_line_test ended with $native_rc"; failed=$((failed + 1)); }

# ---- the launcher under wine ---------------------------------------------------------------------
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kova-desktop.XXXXXX")
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEARCH=win64
# No mono or gecko installers popping up while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=
cleanup() {
  wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# The prefix is made with the display already there: a wine session begun without one keeps
# refusing windows after a display turns up.
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$tmp/display" >/dev/null 2>&1 &
xvfb_pid=$!
for i in $(seq 1 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
if [ ! -s "$tmp/display" ]; then
  echo "FAIL: Xvfb did not start"
  echo "$passed passed, $((failed + 1)) failed"
  exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"
timeout 120 wine wineboot --init >/dev/null 2>&1

c="$WINEPREFIX/drive_c"
key='Software\Microsoft\Windows\CurrentVersion\App Paths\CEAPPMGR.EXE'
box='box=Kova player installation error|ActiveSync is not installed. Please install Microsoft ActiveSync and run setup again.'
marker='[CEAppManager] kova test description'
manager='C:\Program Files\Fake Sync\CEAPPMGR.EXE'
setup_dir='C:\Kova Setup'
win_path() { local p=${1#"$c"/}; echo "C:\\${p//\//\\}"; }
unix_path() { local p=${1#C:\\}; echo "$c/${p//\\//}"; }
place() {  # place <exe> <windows path>
  mkdir -p "$(dirname "$(unix_path "$2")")" && cp "$1" "$(unix_path "$2")"
}
place "$build/desktop_setup.exe" "$setup_dir\\desktop_setup.exe"
printf '%s\r\nVersion = 1\r\n' "$marker" >"$(unix_path "$setup_dir\\Kova player.ini")"
place "$build/fake_manager.exe" "$manager"
# A manager path with blanks, named unquoted, would be searched as C:\Program.exe first.
place "$build/fake_manager.exe" 'C:\Program.exe'
export KOVA_FAKE_RECORD="Z:${tmp//\//\\}\\record.txt"
record="$tmp/record.txt"

reg_set()    { timeout 60 wine reg add "HKLM\\$key" /ve /d "$1" /f >/dev/null 2>&1; }
reg_delete() { timeout 60 wine reg delete "HKLM\\$key" /f >/dev/null 2>&1; true; }
reg_dword()  { timeout 60 wine reg add "HKLM\\$key" /ve /t REG_DWORD /d "$1" /f >/dev/null 2>&1; }
reg_raw()    { timeout 60 wine "$build/set_raw_value.exe" "$key" "$@" >/dev/null 2>&1; }

# Starts the launcher at the Windows path $1 through launch_probe; sets $out (boxes, exit=).
probe() {
  rm -f "$record"
  out=$(timeout 90 wine "$build/launch_probe.exe" "$1" 30 2>/dev/null | tr -d '\r')
}

problems=
want() {  # want <what> <expected> <got>
  [ "$2" == "$3" ] || problems+="    $1: expected [$2], got [$3]"$'\n'
}
field() { sed -n "s/^$1=//p" "$record" 2>/dev/null; }
verdict() {
  if [ -z "$problems" ]; then
    passed=$((passed + 1)); echo "[ OK ] $1"
  else
    failed=$((failed + 1)); echo "[FAIL] $1"; printf '%s' "$problems"
  fi
  problems=
}
# The manager ran as $1 (Windows path) with the description beside launcher folder $2.
want_manager_run() {
  want "started program" "$1" "$(field module)"
  want "command line" "\"$1\" \"$2\\Kova player.ini\"" "$(field cmdline)"
  want "argument count" 2 "$(field argc)"
  want "description argument" "$2\\Kova player.ini" "$(field argv1)"
  want "description read by the manager" "$marker" "$(field ini)"
}
want_box_only() {  # want_box_only <exit code>
  want "boxes and exit code" "$box"$'\n'"exit=$1" "$out"
  want "manager started" no "$([ -e "$record" ] && echo yes || echo no)"
}

reg_set "$manager"
for code in 0 3 1234 -1 -2; do
  export KOVA_FAKE_EXIT=$code
  probe "$setup_dir\\desktop_setup.exe"
  want "probe output" "exit=$code" "$out"
  want_manager_run "$manager" "$setup_dir"
  verdict "runs the registered manager on the quoted description and returns its exit code $code"
done
export KOVA_FAKE_EXIT=3

reg_delete
probe "$setup_dir\\desktop_setup.exe"
want_box_only 1
verdict "without the registry key: error box and exit code 1"

reg_set 'C:\Nowhere\CEAPPMGR.EXE'
probe "$setup_dir\\desktop_setup.exe"
want_box_only -1
verdict "registered manager that cannot be started: error box and exit code -1"

reg_set ''
probe "$setup_dir\\desktop_setup.exe"
want_box_only 1
verdict "empty registry value: error box and exit code 1"

reg_delete; reg_dword 7
probe "$setup_dir\\desktop_setup.exe"
want_box_only 1
verdict "registry value that is not a string: error box and exit code 1"

reg_delete; reg_raw "$manager"
probe "$setup_dir\\desktop_setup.exe"
want "probe output" "exit=3" "$out"
want_manager_run "$manager" "$setup_dir"
verdict "registry value stored without its terminator is read whole"

reg_raw "$manager" 'junk after the terminator'
probe "$setup_dir\\desktop_setup.exe"
want "probe output" "exit=3" "$out"
want_manager_run "$manager" "$setup_dir"
verdict "registry value is cut at its terminator"

# Longer than the system takes for a program path: refused, not cut down and run.
long_manager="C:\\Program Files\\$(printf 'm%.0s' $(seq 1 150))\\$(printf 'n%.0s' $(seq 1 150))\\CEAPPMGR.EXE"
place "$build/fake_manager.exe" "$long_manager"
reg_set "$long_manager"
probe "$setup_dir\\desktop_setup.exe"
want_box_only -1
verdict "registry value longer than a program path: error box and exit code -1"

# Deep folders: the launcher's own path is longer than 260 characters and the command line longer
# than 520. Such a program can't be started through the process creation call, so wine starts it
# from its Unix path; its exit code then comes back through wine's (3 fits a byte), and boxes are
# answered by launch_probe watching every process until the launcher has ended.
deep_manager="C:\\Program Files\\Fake Sync $(printf 's%.0s' $(seq 1 200))\\CEAPPMGR.EXE"
deep_dir="C:\\Kova Setup $(printf 'a%.0s' $(seq 1 150))\\$(printf 'b%.0s' $(seq 1 150)) folder"
place "$build/fake_manager.exe" "$deep_manager"
place "$build/desktop_setup.exe" "$deep_dir\\desktop_setup.exe"
printf '%s\r\n' "$marker" >"$(unix_path "$deep_dir\\Kova player.ini")"
reg_set "$deep_manager"
rm -f "$record" "$tmp/stop"
timeout 90 wine "$build/launch_probe.exe" --answer "Z:${tmp//\//\\}\\stop" 60 2>/dev/null >"$tmp/boxes" &
answer_pid=$!
( cd "$tmp" && timeout 90 wine "$(unix_path "$deep_dir\\desktop_setup.exe")" >/dev/null 2>&1 )
deep_rc=$?
touch "$tmp/stop"
wait "$answer_pid"
want "exit code" 3 "$deep_rc"
want "boxes" "" "$(tr -d '\r' <"$tmp/boxes")"
want_manager_run "$deep_manager" "$deep_dir"
want "command line longer than 520" yes "$([ "$(field cmdline | wc -c)" -gt 520 ] && echo yes || echo no)"
verdict "long folder names for the launcher and the manager"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
