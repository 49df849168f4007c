#!/bin/sh
# Compiler launcher for every target: runs the compile through ccache when it is installed.
# The cache lives outside the checkout so that fresh clones and CI runs reuse it; the assertion
# texts carry the source and build dates, which must not defeat the cache.
: "${CCACHE_DIR:=${XDG_CACHE_HOME:-$HOME/.cache}/moltrave/ccache}"
export CCACHE_DIR
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
export CCACHE_NOHASHDIR=1
[ -n "$MOLTRAVE_SOURCE_DIR" ] && export CCACHE_BASEDIR="$MOLTRAVE_SOURCE_DIR"
if command -v ccache >/dev/null 2>&1; then exec ccache "$@"; fi
exec "$@"
