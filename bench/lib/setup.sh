# Sourced by the shell benchmarks that run a zelmora-server: sets $server (the binary) and $tmp
# (a folder removed at exit, with every server started here stopped first), and gives the steps
# of a server's start: a workspace, the server, a signed-in session. A script that has more to
# undo at exit sets its own EXIT trap and calls bench_stop_servers and removes $tmp itself.
build="${ZELMORA_BUILD:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build}"
server="$build/server/zelmora-server"
tmp="$(mktemp -d /tmp/zelmora-bench-XXXXXX)"
bench_password="bench-password-1"
bench_pids=()
bench_stop_servers() {
  for p in "${bench_pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap 'bench_stop_servers; rm -rf "$tmp"' EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# bench_workspace DB_URL EMAIL: workspace "bench" on DB_URL with the demo data, its admin EMAIL
# with the password $bench_password.
bench_workspace() {
  echo "$bench_password" >"$tmp/pw"
  "$server" init --db "$1" --workspace bench --business-name Bench --admin-email "$2" \
    --admin-password-file "$tmp/pw" >/dev/null
  "$server" seed-demo --db "$1" --workspace bench >/dev/null
}

# bench_serve DB_URL: a server over DB_URL on a free loopback port, stopped at exit; sets
# $bench_base to its address once it answers /healthz (or after 10 s).
bench_serve() {
  local port
  port="$(free_port)"
  "$server" serve --listen "127.0.0.1:$port" --db "$1" --quiet >/dev/null 2>&1 &
  bench_pids+=($!)
  bench_base="http://127.0.0.1:$port"
  for _ in $(seq 100); do curl -sf "$bench_base/healthz" >/dev/null && break; sleep 0.1; done
}

# bench_sign_in EMAIL: signs EMAIL in at $bench_base; prints "token business-id outlet-id" (its
# first outlet).
bench_sign_in() {
  curl -s "$bench_base/v2/auth/login" -H 'Content-Type: application/json' \
    -d "{\"email\":\"$1\",\"password\":\"$bench_password\"}" |
    python3 -c 'import json,sys; d=json.load(sys.stdin)["data"]; print(d["access_token"], d["business"]["id"], d["locations"][0]["id"])'
}
