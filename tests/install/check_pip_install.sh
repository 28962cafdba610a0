#!/usr/bin/env bash
# `pip install .` as the README gives it, into a new virtual environment that
# sees Debian's packages (--system-site-packages): a copy of the checkout
# SOURCE builds and installs without the network, pip knows the package and
# its version, the module's tests pass against the installed module (not the
# build tree's), and pip removes it again.
# Usage: check_pip_install.sh SOURCE PYTHON VERSION ORVANTA_RUN WORK
set -euo pipefail
source=$1 python=$2 version=$3 runner=$4 work=$5
rm -rf "$work"
mkdir -p "$work/checkout"
# The checkout without its build folders, as a fresh clone would be.
tar -C "$source" --exclude=./.git --exclude='./build*' --exclude='./obj-*' -cf - . |
  tar -C "$work/checkout" -xf -

"$python" -m venv --system-site-packages "$work/env"
pip=("$work/env/bin/python" -m pip --no-input --disable-pip-version-check)
(cd "$work/checkout" && CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2} \
  "${pip[@]}" install -q --no-build-isolation .)

listed=$("${pip[@]}" list --format=freeze | grep -i '^orvanta==' || true)
[ "$listed" = "orvanta==$version" ] || { echo "pip list shows '$listed', not orvanta==$version" >&2; exit 1; }

cd "$work"
env -u PYTHONPATH "$work/env/bin/python" - "$work/env" "$version" <<'PY'
import importlib.metadata
import pathlib
import sys

import orvanta

env, version = pathlib.Path(sys.argv[1]).resolve(), sys.argv[2]
where = pathlib.Path(orvanta.__file__).resolve()
assert env in where.parents, f"orvanta imported from {where}, not from {env}"
assert importlib.metadata.version("orvanta") == version, importlib.metadata.version("orvanta")
# The module's own version is the same.
assert orvanta.__version__ == version, orvanta.__version__
package = where.parent
for name in ("__init__.py", "_sweep.py"):
    assert (package / name).is_file(), name
assert list(package.glob("_orvanta*.so")), "no extension installed"
PY

# The module's tests, run on the installed module: PYTHONPATH names only the
# tests' own folder. The cmake --install test needs a build tree and skips.
PYTHONPATH=$source/tests/python ORVANTA_RUN=$runner ORVANTA_EXAMPLES_DIR=$source/examples \
  PYTHONDONTWRITEBYTECODE=1 "$work/env/bin/python" -m pytest -q -p no:cacheprovider \
  "$source/tests/python"

"${pip[@]}" uninstall -q -y orvanta
if env -u PYTHONPATH "$work/env/bin/python" -c "import orvanta" 2>/dev/null; then
  echo "orvanta still imports after pip uninstall" >&2
  exit 1
fi
echo "pip install, the module's tests and pip uninstall: all as expected"
