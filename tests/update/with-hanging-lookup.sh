#!/bin/sh
# Runs a command where every name lookup hangs: in a user, network and mount namespace of its own
# (util-linux unshare), /etc/resolv.conf names only 127.0.0.1, where the command itself holds a UDP
# socket on port 53 that answers nothing (tests/update/HangingLookup.h, which also brings the
# namespace's loopback up). The namespace has no interface but its own loopback: nothing the
# command sends leaves it. VERANTO_HANGING_LOOKUP=1 tells the command where it runs.
#
# Usage: tests/update/with-hanging-lookup.sh [--resolver-options "timeout:30 attempts:1"] -- COMMAND [ARGS...]
# Without --resolver-options the system resolver's defaults apply (5 s per try, 2 tries).
set -eu

options=""
while [ $# -gt 0 ]; do
    case "$1" in
        --resolver-options) options="$2"; shift 2 ;;
        --inside) inside=1; shift ;;
        --) shift; break ;;
        *) break ;;
    esac
done
if [ $# -eq 0 ]; then
    echo "usage: $0 [--resolver-options OPTIONS] -- COMMAND [ARGS...]" >&2
    exit 2
fi

if [ -z "${inside:-}" ]; then
    exec unshare --user --map-root-user --net --mount -- "$0" --inside --resolver-options "$options" -- "$@"
fi

# Inside the namespaces: the bind mount lives and dies with this mount namespace.
resolv="$(mktemp "${TMPDIR:-/tmp}/veranto-resolv.XXXXXX")"
trap 'rm -f "$resolv"' EXIT
{
    echo "nameserver 127.0.0.1"
    if [ -n "$options" ]; then echo "options $options"; fi
} > "$resolv"
mount --bind "$resolv" /etc/resolv.conf

VERANTO_HANGING_LOOKUP=1 "$@"
