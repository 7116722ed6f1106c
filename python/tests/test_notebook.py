"""docs/notebooks/tour.ipynb runs from top to bottom on this interpreter's
kernel, shows its pictures, and is kept without outputs."""
import json
import sys

import nbclient
import nbformat

from conftest import ROOT

TOUR = ROOT / "docs" / "notebooks" / "tour.ipynb"


def test_the_tour_is_kept_without_outputs():
    notebook = nbformat.read(TOUR, as_version=4)
    code = [c for c in notebook.cells if c.cell_type == "code"]
    assert code
    assert all(c.outputs == [] and c.execution_count is None for c in code)


def test_the_tour_runs_and_shows_its_pictures(tmp_path, monkeypatch):
    # A kernel on this interpreter, which has the module: Jupyter's own
    # "python3" may be another one.
    spec = tmp_path / "kernels" / "halvarine-test"
    spec.mkdir(parents=True)
    (spec / "kernel.json").write_text(json.dumps({
        "argv": [sys.executable, "-m", "ipykernel_launcher", "-f", "{connection_file}"],
        "display_name": "halvarine test", "language": "python"}))
    monkeypatch.setenv("JUPYTER_PATH", str(tmp_path))
    monkeypatch.setenv("MPLBACKEND", "module://matplotlib_inline.backend_inline")
    notebook = nbformat.read(TOUR, as_version=4)
    nbclient.NotebookClient(notebook, kernel_name="halvarine-test", timeout=600,
                            resources={"metadata": {"path": str(TOUR.parent)}}).execute()
    code = [c for c in notebook.cells if c.cell_type == "code"]
    pictures = [c for c in code if any("image/png" in o.get("data", {}) for o in c.outputs)]
    # The world before and after its run, the run's curves, the grid and mask, the phase diagram.
    assert len(pictures) == 5
    errors = [o for c in code for o in c.outputs if o.output_type == "error"]
    assert errors == []
