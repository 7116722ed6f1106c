"""hv.sweep against halvarine-lab sweep --csv: the same rows, every value."""
import pandas as pd
import pytest

import halvarine as hv
from conftest import assert_table_is_csv


def lab_csv(lab, tmp_path, *args):
    csv = tmp_path / "sweep.csv"
    lab("sweep", *args, "--csv", csv)
    return csv.read_text()


@pytest.mark.parametrize("python, lab_args", [
    (dict(threshold=[0.2, 0.3], vacancy=hv.range(0.05, 0.3, 0.05), runs=3, seed=1, size=20),
     ["--threshold", "0.2,0.3", "--vacancy", "0.05:0.3:0.05", "--runs", 3, "--seed", 1, "--size", 20]),
    (dict(threshold=[0.25, (0.3, 0.5)], rule=["window", "random", "swap"], size=(24, 16), wrap=True, runs=2,
          seed=4294967294, max_steps=3000, jobs=2),
     ["--threshold", "0.25,0.3/0.5", "--rule", "window,random,swap", "--size", "24x16", "--wrap", "--runs", 2,
      "--seed", 4294967294, "--max-steps", 3000, "--jobs", 2]),
    (dict(threshold=(0.3, 0.6), size=[16, (20, 12)], neighbourhood="von-neumann", radius=[1, 2], noise=0.01,
          draws="indexed", runs=2, jobs=1),
     ["--threshold", "0.3/0.6", "--size", "16,20x12", "--neighbourhood", "von-neumann", "--radius", "1,2",
      "--noise", 0.01, "--draws", "indexed", "--runs", 2, "--jobs", 1]),
    (dict(kinds=[2, 3], threshold=[0.3, "uniform:0.1:0.5"], size=20, runs=2, max_steps=2000),
     ["--kinds", "2,3", "--threshold", "0.3,uniform:0.1:0.5", "--size", 20, "--runs", 2, "--max-steps", 2000]),
    (dict(kinds=3, share=[(0.5, 0.3), (0.4, 0.4, 0.2)], threshold=[(0.2, 0.3, 0.4), "mix:0.2@0.7,0.6@0.3", 0.35],
          max_likeness=[1, (0.8, 0.9, 1)], size=20, rule="random", runs=2, max_steps=3000, jobs=2),
     ["--kinds", 3, "--share", "0.5/0.3,0.4/0.4/0.2", "--threshold", "0.2/0.3/0.4,mix:0.2@0.7,0.6@0.3,0.35",
      "--max-likeness", "1,0.8/0.9/1", "--size", 20, "--rule", "random", "--runs", 2, "--max-steps", 3000,
      "--jobs", 2]),
    (dict(kinds=[2, 3, 4], like_count=hv.range(1, 3, 1), size=20, rule="sequential", runs=1, max_steps=500),
     ["--kinds", "2,3,4", "--like-count", "1:3:1", "--size", 20, "--rule", "sequential", "--max-steps", 500]),
    (dict(preset="abm-small", like_count=[2, 3], kinds=[2, 3], max_steps=20, runs=2, seed=7),
     ["--preset", "abm-small", "--like-count", "2,3", "--kinds", "2,3", "--max-steps", 20, "--runs", 2,
      "--seed", 7]),
    (dict(preset="ring", size=[(100, 1), (160, 1)], kinds=[2, 3], threshold=[0.4, "normal:0.5:0.1"],
          max_steps=5000, runs=2),
     ["--preset", "ring", "--size", "100x1,160x1", "--kinds", "2,3", "--threshold", "0.4,normal:0.5:0.1",
      "--max-steps", 5000, "--runs", 2]),
])
def test_rows_are_the_labs(lab, tmp_path, python, lab_args):
    expected = lab_csv(lab, tmp_path, *lab_args)
    table = hv.sweep(progress=False, **python)
    assert_table_is_csv(table, expected)
    assert table.attrs["interrupted"] is False


def test_ctrl_c_returns_the_rows_finished_in_order(lab, tmp_path):
    def interrupt(done):
        raise KeyboardInterrupt

    with pytest.warns(RuntimeWarning, match="interrupted"):
        table = hv.sweep(threshold=hv.range(0.1, 0.4, 0.05), size=30, runs=400, jobs=2, progress=interrupt)
    assert table.attrs["interrupted"] is True
    assert 0 < len(table) < 7 * 400
    assert list(table["run"]) == list(range(len(table)))
    first = table[table["point"] == 0]
    expected = lab_csv(lab, tmp_path, "--threshold", "0.1", "--size", 30, "--runs", len(first)).splitlines()
    # The lab's own sweep numbers its one point 0, as the first point here.
    assert_table_is_csv(first, "\n".join(expected) + "\n")


@pytest.mark.parametrize("python, lab_args", [
    (dict(vacancy=[0.1, 2]), ["--vacancy", "0.1,2"]),
    (dict(threshold=hv.range(0.5, 0.1, 0.1)), ["--threshold", "0.5:0.1:0.1"]),
    (dict(rule=["window", "fast"]), ["--rule", "window,fast"]),
    (dict(seed=4294967295, runs=2), ["--seed", 4294967295, "--runs", 2]),
    (dict(vacancy=hv.range(0.01, 0.5, 0.0000001)), ["--vacancy", "0.01:0.5:1e-07"]),
    (dict(kinds=[3, 9]), ["--kinds", "3,9"]),
    (dict(kinds=[2, 3], threshold=(0.3, 0.4)), ["--kinds", "2,3", "--threshold", "0.3/0.4"]),
    (dict(kinds=[2, 3], share=(0.5, 0.3)), ["--kinds", "2,3", "--share", "0.5/0.3"]),
    (dict(like_count=[2, 3], threshold=0.3), ["--like-count", "2,3", "--threshold", "0.3"]),
    (dict(threshold=["uniform:0.5:0.1"]), ["--threshold", "uniform:0.5:0.1"]),
    (dict(preset="nope", kinds=[2, 3]), ["--preset", "nope", "--kinds", "2,3"]),
])
def test_bad_input_raises_the_labs_message(lab, python, lab_args):
    done = lab("sweep", *lab_args, check=False)
    assert done.returncode == 2
    with pytest.raises(ValueError) as raised:
        hv.sweep(progress=False, **python)
    assert str(raised.value) == done.stderr.strip().splitlines()[-1].removeprefix("halvarine-lab: ")


@pytest.mark.parametrize("call, error", [
    (lambda: hv.sweep(threshold=[0.2, None]), TypeError),
    (lambda: hv.sweep(threshold=[]), ValueError),
    (lambda: hv.range(0.1, "0.3", 0.1), TypeError),
    (lambda: hv.sweep(runs=1.5), TypeError),
    (lambda: hv.sweep(runs=0), ValueError),
    (lambda: hv.sweep(seed=-1), ValueError),
    (lambda: hv.sweep(seed=2**70), ValueError),
    (lambda: hv.sweep(threshold=[(0.1,) * 9]), TypeError),
    (lambda: hv.sweep(kinds=[2, 2.5]), TypeError),
    (lambda: hv.sweep(like_count=[1.5]), TypeError),
    (lambda: hv.sweep(preset=["window", "ring"]), TypeError),
    (lambda: hv.sweep(kinds=[]), ValueError),
    (lambda: hv.sweep(kind=[2, 3]), TypeError),
])
def test_wrong_types_and_values_raise(call, error):
    with pytest.raises(error):
        call()


@pytest.mark.parametrize("run", [
    lambda progress: hv.sweep(threshold=[0.2, 0.3], size=20, runs=5, progress=progress),
    lambda progress: hv.ensemble(1, 30, progress=progress),
], ids=["sweep", "ensemble"])
def test_the_progress_bar_leaves_the_rows_alone(run, capsys):
    pd.testing.assert_frame_equal(run(True), run(False), check_exact=True)
    assert "run/s" in capsys.readouterr().err
