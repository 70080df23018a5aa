# Sourced by the scripts that start private servers (bash):
#   ensure_run_id            exports ZENNO_RUN_ID, made when there is none
#                            (localenv/private_run.py says what it names)
#   run_forwarding CMD...    runs CMD with this shell's standard input, hands
#                            SIGTERM, SIGINT and SIGHUP on to it and returns
#                            its status once it has ended, so that the caller's
#                            EXIT trap runs only after CMD has stopped what it
#                            started (bash would run a trap only once a command
#                            in the foreground has ended)
#   stop_child PID [SECONDS] ends a child of this shell: SIGTERM, SIGKILL
#                            after SECONDS (default 10), and waits for it

ensure_run_id() {
  if [[ ! ${ZENNO_RUN_ID:-} =~ ^[A-Za-z0-9]{1,40}$ ]]; then
    ZENNO_RUN_ID=$(date +%H%M%S)$(od -An -N3 -tx1 /dev/urandom | tr -d ' \n')
  fi
  export ZENNO_RUN_ID
}

stop_child() {
  local pid=$1 tenths=$((${2:-10} * 10))
  kill -TERM "$pid" 2>/dev/null || true
  while ((tenths-- > 0)) && kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

run_forwarding() {
  local stdin pid status
  exec {stdin}<&0
  "$@" <&"$stdin" {stdin}<&- &
  pid=$!
  exec {stdin}<&-
  # shellcheck disable=SC2064
  trap "kill -TERM $pid 2>/dev/null || true" TERM HUP
  # shellcheck disable=SC2064
  trap "kill -INT $pid 2>/dev/null || true" INT
  while :; do
    status=0
    wait "$pid" || status=$?
    # Above 128 with the command still there: a trap ended the wait.
    if [[ $status -gt 128 ]] && kill -0 "$pid" 2>/dev/null; then
      continue
    fi
    break
  done
  trap - TERM INT HUP
  return "$status"
}
