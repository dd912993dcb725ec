#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it for a demonstration: simulated
# instruments (zerl-sim on loopback TCP, four instruments on one bus) and a demo settings folder
# whose devices 1 to 4 point at them, so that every tool can be tried at once:
#   device 1  ZT640 bench instrument   Read/Set Instrument, Editor, status monitor (64x lamps)
#   device 2  T6450 calibrator (64x)   Remote User Interface (64x panel), status step lamps
#   device 3  T6230 panel meter (62x)  Remote User Interface (62x panel), status 62x lamps
#   device 4  ZT670 data logger        Data Logger (results), Remote Data Logger (records)
# The simulator stops when the program ends. Arguments are passed to the program. Set
# ZERL_CONFIG_DIR yourself to run on your own settings without the simulator.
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
instruments=tools/zerl-sim/instruments
build/normal/zerl-sim --tcp 0 --no-stdin \
  --instrument "$instruments/demo-zt640.zsim" --instrument "$instruments/demo-t6450.zsim" \
  --instrument "$instruments/demo-t6230.zsim" --instrument "$instruments/demo-zt670.zsim" \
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
echo "Simulated instruments on 127.0.0.1:$port: ZT640 (bus ID 1), T6450 (2), T6230 (3), ZT670 (4)"

# Devices 1 to 4 of the demo settings: the simulated instruments over TCP, device 1 the current
# one at the first start; the logger's log flag is set for the data logger. Settings the user
# changed in an earlier demo stay, apart from these device strings.
settings="$demo_dir/Zerl.ini"
devices=(
  "Device01=Demo ZT640 (zerl-sim),1,1,3,0,0,True,127.0.0.1,$port"
  "Device02=Demo T6450 64x panel (zerl-sim),2,1,3,0,0,True,127.0.0.1,$port"
  "Device03=Demo T6230 62x panel (zerl-sim),3,1,3,0,0,True,127.0.0.1,$port"
  "Device04=Demo ZT670 logger (zerl-sim),4,1,3,0,1,True,127.0.0.1,$port"
)
if [ ! -f "$settings" ] || ! grep -q '^\[Startup\]' "$settings"; then
  printf '[Startup]\r\ncurrentDevice=0\r\n\r\n' >>"$settings"
fi
for ((i = ${#devices[@]} - 1; i >= 0; i--)); do
  device=${devices[i]}
  key=${device%%=*}
  if grep -q "^$key=" "$settings"; then
    sed -i "s|^$key=.*|${device}\r|" "$settings"
  else
    sed -i "0,/^\[Startup\]/s||[Startup]\r\n${device}|" "$settings"
  fi
done

ZERL_CONFIG_DIR="$demo_dir" build/normal/zerl-utility "$@"
