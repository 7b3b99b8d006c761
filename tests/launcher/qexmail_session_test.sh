#!/usr/bin/env bash
# qexmail through the real programs on an X server of its own, with a window manager so that
# minimising is real: no e-mail program configured, no workbench beside qexmail, a short and
# a long mail session, and a mail program that cannot be started.
#   qexmail_session_test.sh BIN_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Everything the programs share lives in the work folder: the profile, the single-instance
# socket (in TMPDIR) and the home folder.
mkdir -p "$work/config/sarvel" "$work/tmp" "$work/home" "$work/run" "$work/mail folder"
chmod 700 "$work/run"
export XDG_CONFIG_HOME=$work/config TMPDIR=$work/tmp HOME=$work/home XDG_RUNTIME_DIR=$work/run
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")
printf 'RandomPlacement\nUsePPosition "on"\nNoGrabServer\n' >"$work/twmrc"
# The X server of the test has only its built-in fonts.
for font in TitleFont ResizeFont MenuFont IconFont IconManagerFont; do
    printf '%s "fixed"\n' "$font" >>"$work/twmrc"
done
LC_ALL=C twm -f "$work/twmrc" 2>/dev/null &
pids+=($!)
# The window manager is up once it has made its first windows.
for _ in $(seq 100); do
    xwininfo -root -children | grep -q '^ *[1-9][0-9]* child' && break
    sleep 0.1
done
kill -0 "${pids[-1]}" 2>/dev/null || fail "twm did not start"

# The e-mail program: notes the folder it runs in, then runs for the seconds it is given.
mail="$work/mail folder/mail program"
cat >"$mail" <<'SCRIPT'
#!/bin/sh
pwd >"$HOME/mail-ran-in"
sleep "$1"
SCRIPT
chmod +x "$mail"

profile() {
    printf '[Sarvel Options]\n%s' "$1" >"$XDG_CONFIG_HOME/sarvel/sarvel.ini"
}
# The workbench's main window: program class sarvel3, titled with its version.
workbench_windows() {
    local window
    for window in $(xdotool search --classname '^sarvel3$' 2>/dev/null); do
        xdotool getwindowname "$window" | grep -qE '^Sarvel 3\.[0-9]+$' && echo "$window"
    done
    return 0
}
workbench_window() {
    workbench_windows | head -n1
}
# Runs qexmail in the background, its messages to $work/err.
start_qexmail() {
    : >"$work/err"
    (cd "$work/home" && exec "$bin/qexmail" 2>"$work/err") &
    qexmail=$!
}
# Waits for the message box, checks the text qexmail reported with it, and presses OK.
answer_message() {
    local expected=$1 box
    box=$(timeout 30 xdotool search --sync --name '^Qexmail error$' | head -n1) ||
        fail "no message box; stderr: $(cat "$work/err")"
    [[ "$(cat "$work/err")" == *"qexmail: $expected"* ]] ||
        fail "message: expected [$expected], got [$(cat "$work/err")]"
    xdotool mousemove --window "$box" 20 20 windowfocus --sync "$box" key Return
}
# Waits for qexmail to end; its exit status in $status.
wait_qexmail() {
    status=0
    wait "$qexmail" || status=$?
}
minimised() {
    xprop -id "$1" WM_STATE | grep -q 'window state: Iconic'
}
gone() {
    local pid=$1
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
    return 1
}

# 1. No e-mail program: only the first message, and no workbench is started.
profile 'SaveOptions=true
'
start_qexmail
answer_message 'You must specify an e-mail program before
running this program.  This option is set
by clicking the Configure button in Sarvel.'
wait_qexmail
[ "$status" = 1 ] || fail "exit status without an e-mail program"
sleep 1
[ -z "$(workbench_window)" ] || fail "a workbench was started without an e-mail program"
[ ! -e "$TMPDIR/sarvel3-$(id -u)" ] || fail "a workbench is listening"

# 2. No workbench beside qexmail: its message, and the e-mail program is not started.
mkdir "$work/alone"
cp "$bin/qexmail" "$work/alone/"
profile "EMailProgram='$mail' 0
"
: >"$work/err"
(cd "$work/home" && exec "$work/alone/qexmail" 2>"$work/err") &
qexmail=$!
answer_message "Error running $work/alone/sarvel3"
wait_qexmail
[ "$status" = 1 ] || fail "exit status without a workbench"
[ ! -e "$HOME/mail-ran-in" ] || fail "the e-mail program ran without a workbench"

# 3. A two-second mail session: the workbench is started, minimised, and left running.
profile "EMailProgram='$mail' 2
"
start_qexmail
wait_qexmail
[ "$status" = 0 ] || fail "exit status of a short session; stderr: $(cat "$work/err")"
window=$(workbench_window)
[ -n "$window" ] || fail "no workbench window after a short session"
workbench=$(xdotool getwindowpid "$window")
pids+=("$workbench")
minimised "$window" || fail "the workbench is not minimised"
[ "$(cat "$HOME/mail-ran-in")" = "$work/mail folder" ] || fail "not run in its own folder"
sleep 1
kill -0 "$workbench" 2>/dev/null || fail "the workbench ended after a short session"

# 4. A five-second session with that workbench still running: it is minimised again and
# closed at the end, and no second one appears.
profile "EMailProgram='$mail' 5
"
start_qexmail
sleep 3
[ "$(workbench_windows | wc -l)" = 1 ] || fail "a second workbench"
minimised "$window" || fail "the running workbench was not minimised"
wait_qexmail
[ "$status" = 0 ] || fail "exit status of a long session; stderr: $(cat "$work/err")"
gone "$workbench" || fail "the workbench was not closed after a long session"

# 5. An e-mail program that cannot be started: the three-line message, then the workbench,
# started and minimised meanwhile, is closed.
missing="$work/no such folder/mailer"
profile "EMailProgram=\"$missing\" --compose
"
start_qexmail
answer_message "\"$missing\" --compose

Could not run the program listed above.  Check the
Configure options in Sarvel and make sure the full
path of your e-mail program is specified correctly."
wait_qexmail
[ "$status" = 0 ] || fail "exit status after a failed start"
for _ in $(seq 50); do [ -z "$(workbench_window)" ] && break; sleep 0.1; done
[ -z "$(workbench_window)" ] || fail "the workbench was not closed after a failed start"

echo "qexmail sessions: all cases passed"
