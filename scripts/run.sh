#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it for a demonstration: a simulated
# instrument (zerl-sim, the demo ZT640 on loopback TCP) and a demo settings folder whose device 1
# points at it, so that Read Instrument works at once. The simulator stops when the program ends.
# Arguments are passed to the program. Set ZERL_CONFIG_DIR yourself to run on your own settings
# without the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/normal -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/normal -j "$(nproc)"

if [ -n "${ZERL_CONFIG_DIR:-}" ]; then
  exec build/normal/zerl-utility "$@"
fi

demo_dir="$PWD/build/demo-config"
mkdir -p "$demo_dir"
sim_out="$demo_dir/zerl-sim.out"
build/normal/zerl-sim --tcp 0 --instrument tools/zerl-sim/instruments/demo.zsim --no-stdin \
  >"$sim_out" 2>&1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT

port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^TCP 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$sim_out" | head -n 1)
  [ -n "$port" ] && grep -q '^READY' "$sim_out" && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "zerl-sim did not start:" >&2
  cat "$sim_out" >&2
  exit 1
fi
echo "Simulated instrument ZT640 (bus ID 1) on 127.0.0.1:$port"

# Device 1 of the demo settings: the simulator over TCP, chosen as the current device.
settings="$demo_dir/Zerl.ini"
device="Device01=Demo ZT640 (zerl-sim),1,1,3,0,0,True,127.0.0.1,$port"
if [ -f "$settings" ] && grep -q '^Device01=' "$settings"; then
  sed -i "s/^Device01=.*/${device}\r/" "$settings"
else
  printf '[Startup]\r\n%s\r\ncurrentDevice=0\r\n\r\n' "$device" >"$settings"
fi

ZERL_CONFIG_DIR="$demo_dir" build/normal/zerl-utility "$@"
