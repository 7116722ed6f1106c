"""The lab's table of report columns as the package uses it: every DataFrame's columns, the metrics' keys and the
types of a table's figures, rows or none."""
import pytest

import halvarine as hv


@pytest.mark.parametrize("metrics", [False, True])
def test_replay_and_ensemble_tables_hold_the_tables_columns(lab, tmp_path, metrics):
    seed = 1714564800
    replay = hv.replay(seed, max_steps=60, every=7, metrics=metrics, size=20)
    assert list(replay.table.columns) == hv.columns("replay", metrics)
    assert replay.csv.splitlines()[0].split(",") == hv.columns("replay", metrics)
    table = hv.ensemble(seed, 3, 1, max_steps=60, metrics=metrics, progress=False, size=20)
    assert list(table.columns) == hv.columns("ensemble", metrics)
    csv = tmp_path / "ensemble.csv"
    lab("ensemble", "--from", seed, "--count", 1, "--size", 20, "--csv", csv, *(["--metrics"] if metrics else []))
    assert csv.read_text().splitlines()[0].split(",") == hv.columns("ensemble", metrics)
    assert "frozen" == hv.columns("ensemble", metrics)[-1]


def test_sweep_table_and_metrics_hold_the_tables_columns(lab, tmp_path):
    table = hv.sweep(size=12, threshold=[0.3, 0.5], runs=1, max_steps=30, progress=False)
    assert list(table.columns) == hv.columns("sweep")
    csv = tmp_path / "sweep.csv"
    lab("sweep", "--size", 12, "--max-steps", 30, "--csv", csv)
    assert csv.read_text().splitlines()[0].split(",") == hv.columns("sweep")
    metrics = hv.World(5, size=12).metrics()
    assert list(metrics) == hv.columns("metrics")
    # Whole figures come as ints, the others as floats, in the dict and the sweep's table alike.
    for name, value in metrics.items():
        assert isinstance(value, int if name in ("steps", "moves", "clusters") else float), name
        assert str(table[name].dtype) == ("int64" if isinstance(value, int) else "float64"), name


@pytest.mark.parametrize("report, metrics", [("replay", True), ("ensemble", False), ("ensemble", True), ("sweep", False)])
def test_a_table_without_rows_keeps_its_figures_types(report, metrics):
    header = ",".join(hv.columns(report, metrics))
    table = hv._read_table(header + "\n", report, metrics)
    assert table.empty and list(table.columns) == hv.columns(report, metrics)
    for name in ("converged", "frames", "frame", "moved", "steps", "clusters", "frozen", "second"):
        if name in table:
            assert str(table[name].dtype) == "int64", name
    for name in ("likeness_percent", "unhappy_percent", "interface_density", "dissimilarity"):
        if name in table:
            assert str(table[name].dtype) == "float64", name


@pytest.mark.parametrize("call, error", [
    (lambda: hv.columns("summary"), ValueError),
    (lambda: hv.columns("replay", metrics=1), TypeError),
])
def test_unknown_reports_raise(call, error):
    with pytest.raises(error):
        call()
