#!/usr/bin/env bash
# Builds and runs the OSC benchmark under a virtual display: 1000 messages
# from a send on 127.0.0.1 to the output read-back that shows them, then a
# flood of 100 000 datagrams a second for 10 s (messages handled, frames,
# losses, memory). Not part of CTest. An argument "latency" or "flood" runs
# one of the two.
exec "$(dirname "$0")/bench.sh" --display osc_latency_bench "$@"
