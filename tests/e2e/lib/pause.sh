# The pause point of the tests (tests/support/pause_point.cpp), preloaded
# into a program so that a test can act while a long step of it is in
# progress: the program stops at a chosen call on a file, creates the pause
# file and goes on once the file is removed (or a signal has come).
#
# pause_env WHEN NAME N FILE sets PAUSE_ENV to the environment that holds a
# program at the Nth call WHEN (after-open, after-create, before-open,
# before-rename) on the file NAME, with FILE as the pause file (it holds the
# process id and the path of NAME).
# For `env "${PAUSE_ENV[@]}" program`, or quoted with `printf '%q '` for a
# command line typed into a shell.
: "${PAUSE_LIBRARY:=$VORELIS_BIN/libvorelis_test_pause.so}"
pause_env() {
  [ -r "$PAUSE_LIBRARY" ] || { echo "the pause point $PAUSE_LIBRARY is not built" >&2; exit 1; }
  # Loaded before a sanitizer's runtime, which would refuse to start otherwise.
  PAUSE_ENV=("LD_PRELOAD=$PAUSE_LIBRARY" "VORELIS_TEST_PAUSE=$1 $2 $3" "VORELIS_TEST_PAUSE_FILE=$4"
    "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
}
