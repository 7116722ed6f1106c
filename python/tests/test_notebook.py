"""docs/notebooks/tour.ipynb runs from top to bottom with the one command
docs/python.md gives, on the kernel `make python` registers, shows its
pictures, and is kept without outputs."""
import os
import re
import shlex
import subprocess

import nbformat

from conftest import ROOT

TOUR = ROOT / "docs" / "notebooks" / "tour.ipynb"


def documented_run():
    """The command docs/python.md gives for running the tour, as words."""
    page = (ROOT / "docs" / "python.md").read_text()
    commands = [line for block in re.findall(r"```sh\n(.*?)```", page, re.S) for line in block.splitlines()
                if "nbconvert" in line and "tour.ipynb" in line]
    assert len(commands) == 1, commands
    return shlex.split(commands[0])


def test_the_tour_is_kept_without_outputs():
    notebook = nbformat.read(TOUR, as_version=4)
    code = [c for c in notebook.cells if c.cell_type == "code"]
    assert code
    assert all(c.outputs == [] and c.execution_count is None for c in code)


def test_the_tour_runs_as_the_docs_say_and_shows_its_pictures():
    words = documented_run()
    written = ROOT / words[words.index("--output-dir") + 1] / TOUR.name
    written.unlink(missing_ok=True)
    # As a new user runs it: from the checkout, with no Jupyter settings of
    # the developer's to find a kernel or pick a backend.
    env = {k: v for k, v in os.environ.items() if not k.startswith("JUPYTER") and k != "MPLBACKEND"}
    done = subprocess.run(words, cwd=ROOT, env=env, capture_output=True, text=True, timeout=900)
    assert done.returncode == 0, done.stderr
    notebook = nbformat.read(written, as_version=4)
    # Run on the kernel the notebook names: the environment's own interpreter.
    assert notebook.metadata.kernelspec.name == "halvarine"
    code = [c for c in notebook.cells if c.cell_type == "code"]
    errors = [o for c in code for o in c.outputs if o.output_type == "error"]
    assert errors == []
    pictures = [c for c in code if any("image/png" in o.get("data", {}) for o in c.outputs)]
    # The world before and after its run, the run's curves, the grid and mask, the phase diagram.
    assert len(pictures) == 5
