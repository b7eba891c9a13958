#!/bin/sh
# Runs a command on a machine freshly started or in use for a day (machine_state.py
# says how each is made), as root:
#   sh bench/machine-state.sh fresh|in-use [--take GIB] [--cache GIB] [--beside COMMAND] -- COMMAND ...
set -eu
exec /usr/bin/python3 "$(cd "$(dirname "$0")" && pwd)/machine_state.py" "$@"
