"""Every ```python block of the pages in docs/ runs as written: each in a
scratch folder of its own that holds the sample ensembles both at its top
(as beside the installed examples) and in examples/ (as in a checkout), with
the built orvanta-run first on PATH. Any error fails, naming the page and
the line where the block starts. New pages and new blocks are found by
themselves."""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import textwrap

import pytest

from conftest import EXAMPLES

DOCS = EXAMPLES.parent / "docs"
# A fence may be indented, inside a list item; its block ends at a fence of
# the same indentation.
FENCE = re.compile(r"^(?P<indent>[ \t]*)```python[ \t]*\n(?P<code>.*?)^(?P=indent)```[ \t]*$",
                   re.MULTILINE | re.DOTALL)


def python_blocks():
    for page in sorted(DOCS.glob("*.md")):
        text = page.read_text(encoding="utf-8")
        for match in FENCE.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            code = textwrap.dedent(match.group("code"))
            yield pytest.param(code, id=f"{page.name}:{line}")


BLOCKS = list(python_blocks())


def test_the_pages_have_python_blocks():
    # A fence that the pattern stopped finding would leave every page untested.
    assert len(BLOCKS) >= 3, [block.id for block in BLOCKS]


@pytest.mark.parametrize("code", BLOCKS)
def test_the_block_runs(tmp_path, code):
    scratch = tmp_path / "scratch"
    shutil.copytree(EXAMPLES, scratch / "examples")
    for sample in EXAMPLES.iterdir():
        if sample.is_file():
            shutil.copy(sample, scratch / sample.name)
    script = scratch / "block.py"
    script.write_text(code, encoding="utf-8")
    path = [os.path.abspath(p) for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p]
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(path), MPLCONFIGDIR=str(tmp_path / "mpl"),
               MPLBACKEND="Agg")
    program = os.environ.get("ORVANTA_RUN")
    if program:
        env["PATH"] = os.path.dirname(os.path.abspath(program)) + os.pathsep + env["PATH"]
    done = subprocess.run([sys.executable, str(script)], cwd=scratch, env=env,
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, f"status {done.returncode}\n{done.stdout}{done.stderr}"
