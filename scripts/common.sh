# Shared by the scripts: the tree root, ccache set so that a clone in another folder hits the cache.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
# JOBS, when set, bounds the jobs on a machine whose cores are shared.
JOBS="${JOBS:-$(nproc)}"

# configure DIR ARGS...: configures a Ninja tree once; later runs only rebuild.
configure() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" >/dev/null
}
