"""hv.ensemble against halvarine-lab ensemble --csv: the same rows, on any
number of threads, and a clean stop on Ctrl-C."""
import pandas as pd
import pytest

import halvarine as hv
from conftest import assert_table_is_csv, lab_options


def lab_csv(lab, tmp_path, start, count, options, *extra):
    csv = tmp_path / "ensemble.csv"
    lab("ensemble", "--from", start, "--count", count, *lab_options(options), "--csv", csv, *extra)
    return csv.read_text()


@pytest.mark.parametrize("start, count, jobs, metrics, options", [
    (1714564800, 40, 2, False, {}),
    ("2024-05-01 12:00:00", 25, 1, True, {}),
    (7, 12, 3, True, {"size": 30, "rule": "random", "wrap": True, "threshold": (0.3, 0.5)}),
    (4294967290, 6, 2, False, {"size": 20, "rule": "swap", "vacancy": 0.05, "noise": 0.02}),
    (100, 8, 2, True, {"size": 20, "kinds": 3, "threshold": "mix:0.2@0.7,0.6@0.3", "rule": "random"}),
    (200, 6, 2, True, {"size": 20, "kinds": 4, "share": (0.4, 0.3, 0.2), "max_likeness": (0.9, 0.9, 1, 1)}),
    (300, 5, 1, False, {"preset": "abm-small", "like_count": 2}),
    (400, 4, 2, True, {"preset": "ring", "size": (200, 1), "kinds": 3, "threshold": "uniform:0.3:0.6"}),
    (7, 4, 2, False, {"size": 10, "rule": "satisfying", "threshold": 0.7}),
])
def test_rows_are_the_labs(lab, tmp_path, start, count, jobs, metrics, options):
    extra = ["--metrics"] if metrics else []
    expected = lab_csv(lab, tmp_path, start, count, options, *extra)
    table = hv.ensemble(start, count, jobs, metrics=metrics, progress=False, **options)
    assert_table_is_csv(table, expected)
    assert table.attrs["interrupted"] is False
    # A run is converged, frozen (it can never move again) or neither: never both.
    assert not (table["converged"] & table["frozen"]).any()


@pytest.mark.parametrize("options, error", [
    ({"kinds": 9}, ValueError),
    ({"like_count": 2, "threshold": 0.3}, ValueError),
    ({"kinds": 3, "threshold": (0.3, 0.4)}, ValueError),
    ({"threshold": (0.3,) * 9}, TypeError),
    ({"preset": 1}, TypeError),
])
def test_bad_wants_raise(options, error):
    with pytest.raises(error):
        hv.ensemble(1, 2, progress=False, **options)


def test_capped_runs(lab, tmp_path):
    expected = lab_csv(lab, tmp_path, 100, 10, {}, "--max-steps", 50)
    table = hv.ensemble(100, 10, max_steps=50, progress=False)
    assert_table_is_csv(table, expected)
    assert (table["converged"] == 0).all() and (table["frames"] == 50).all()


def test_progress_counts_up_to_the_runs():
    seen = []
    hv.ensemble(1, 300, 2, progress=seen.append)
    assert seen and seen == sorted(seen) and seen[-1] == 300


def test_ctrl_c_returns_the_finished_rows(lab, tmp_path):
    def interrupt(done):
        raise KeyboardInterrupt

    with pytest.warns(RuntimeWarning, match="interrupted"):
        table = hv.ensemble(1714564800, 20000, 2, metrics=True, progress=interrupt)
    assert table.attrs["interrupted"] is True
    assert 0 < len(table) < 20000
    # The rows finished are whole rows, each as the lab makes it.
    header, *rows = lab_csv(lab, tmp_path, 1714564800, int(table["second"].max()) - 1714564800 + 1,
                            {}, "--metrics").splitlines()
    finished = {str(second) for second in table["second"]}
    assert_table_is_csv(table, "\n".join([header] + [r for r in rows if r.split(",")[0] in finished]) + "\n")
    # And the next ensemble runs whole.
    assert len(hv.ensemble(1, 50, progress=False)) == 50


def test_an_error_in_progress_is_raised_after_the_runs_stop():
    def broken(done):
        raise ZeroDivisionError("progress broke")

    with pytest.raises(ZeroDivisionError, match="progress broke"):
        hv.ensemble(1, 5000, 2, progress=broken)
    assert len(hv.ensemble(1, 50, progress=False)) == 50


@pytest.mark.parametrize("start, count, options", [
    (4294967290, 10, {}),
    ("2024-02-30 00:00:00", 5, {}),
    (1, 5, {"vacancy": 1.5}),
    (1, 5, {"rule": "fast"}),
])
def test_bad_input_raises_the_labs_message(lab, start, count, options):
    done = lab("ensemble", "--from", start, "--count", count, *lab_options(options), check=False)
    assert done.returncode == 2
    with pytest.raises(ValueError) as raised:
        hv.ensemble(start, count, progress=False, **options)
    assert str(raised.value) == done.stderr.strip().removeprefix("halvarine-lab: ")


@pytest.mark.parametrize("call, error", [
    (lambda: hv.ensemble(1.5, 3), TypeError),
    (lambda: hv.ensemble(1, "3"), TypeError),
    (lambda: hv.ensemble(1, 3, jobs=0), ValueError),
    (lambda: hv.ensemble(1, 0), ValueError),
    (lambda: hv.ensemble(1, 3, progress="yes"), TypeError),
])
def test_wrong_types_and_values_raise(call, error):
    with pytest.raises(error):
        call()
