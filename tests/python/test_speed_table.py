"""bench/speed_table.py writes its table into a page between two markers
and nowhere else, and leaves a page it cannot write as it was."""
import importlib.util
import os
import subprocess
import sys

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "bench", "speed_table.py")
spec = importlib.util.spec_from_file_location("speed_table", SCRIPT)
speed_table = importlib.util.module_from_spec(spec)
spec.loader.exec_module(speed_table)
BEGIN, END = speed_table.BEGIN, speed_table.END


def test_the_table_replaces_what_lies_between_the_markers(tmp_path):
    page = tmp_path / "performance.md"
    page.write_text("# Title\n\nprose\n" + BEGIN + "\nold table\n" + END + "\n\nmore prose\n")
    os.chmod(page, 0o640)
    speed_table.write_page(str(page), speed_table.page_table("Intro.", [("a step", "1.0 ms")]))
    assert page.read_text() == ("# Title\n\nprose\n" + BEGIN + "\nIntro.\n\n| what | figure |\n"
                                "|---|---|\n| a step | 1.0 ms |\n" + END + "\n\nmore prose\n")
    assert os.stat(page).st_mode & 0o777 == 0o640
    assert os.listdir(tmp_path) == ["performance.md"]


@pytest.mark.parametrize("text", [
    "no markers at all\n",
    END + "\nreversed\n" + BEGIN + "\n",
    BEGIN + "\n" + BEGIN + "\ntwice\n" + END + "\n",
    BEGIN + "\nno end\n",
])
def test_a_page_without_its_markers_is_left_as_it_was(tmp_path, text):
    page = tmp_path / "performance.md"
    page.write_text(text)
    with pytest.raises(ValueError, match="no table to replace"):
        speed_table.write_page(str(page), "table")
    assert page.read_text() == text
    assert os.listdir(tmp_path) == ["performance.md"]


def test_the_command_refuses_such_a_page_before_it_measures(tmp_path):
    page = tmp_path / "performance.md"
    page.write_text("no markers\n")
    result = subprocess.run([sys.executable, SCRIPT, str(tmp_path / "no-build"), "--page",
                             str(page)], capture_output=True, text=True)
    assert result.returncode == 1
    assert "speed_table.py: " + str(page) + ": no table to replace" in result.stderr
    assert "CPUs this process may use" not in result.stdout  # nothing was measured
    assert page.read_text() == "no markers\n"


def test_every_cpu_row_from_the_medians(capsys):
    medians = {"BM_EveryCpuAgainstOne/present:%d/real_time" % n:
               {"one_thread_us": 10 * n, "every_cpu_us": n, "speed_up": 10.0}
               for n in (100, 25, 10)}
    assert speed_table.every_cpu_rows(medians) == [
        ("a step, every CPU, against one thread, in turns: 100 / 25 / 10 present taons",
         "10.0x / 10.0x / 10.0x (100 / 25 / 10 µs)")]
    assert speed_table.every_cpu_rows({}) == []  # a benchmark missing: no row
    capsys.readouterr()
