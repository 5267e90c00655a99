#!/bin/sh
# Runs a command with address-space randomisation off: ThreadSanitizer's fixed memory layout then
# fits on every kernel. The thread sanitizer build lists and runs its test programs through it.
# Usage: fixed-layout.sh command [arguments...]
exec setarch "$(uname -m)" -R "$@"
