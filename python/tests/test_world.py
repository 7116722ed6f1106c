"""A World against halvarine-lab replay: its lines, tables, pictures and
messages are the lab's, at the window's settings and on general models."""
import _thread
import copy
import pathlib
import pickle
import re
import threading

import numpy as np
import pandas as pd
import pytest
from PIL import Image

import halvarine as hv
from conftest import ROOT, assert_table_is_csv, lab_options

WINDOW_SEEDS = [1714564800, 0, 4294967295]
# General models: every rule, every neighbourhood, wrapping, two thresholds,
# indexed draws and noise.
MODELS = [
    {},
    {"size": 30, "rule": "random"},
    {"size": (25, 18), "neighbourhood": "von-neumann", "radius": 2, "wrap": True, "draws": "indexed"},
    {"size": 20, "threshold": (0.3, 0.6), "share": 0.6, "rule": "satisfying", "vacancy": 0.2},
    {"size": 24, "rule": "sequential", "threshold": 0.45},
    {"size": 22, "rule": "nearest", "wrap": True},
    {"size": 26, "rule": "swap", "noise": 0.05, "vacancy": 0.05},
    {"size": 30, "rule": "window", "draws": "indexed", "noise": 0.01, "radius": 2},
    {"size": (80, 1), "neighbourhood": "line", "radius": 4, "wrap": True, "rule": "random", "threshold": 0.5},
]
MODEL_IDS = ["window", "random", "von-neumann-wrap", "satisfying-two", "sequential", "nearest", "swap-noise",
             "indexed-noise", "ring"]
# More kinds and the other wants: each option alone and together, every
# distribution of thresholds, the presets, and the line with more kinds.
WANTS = {
    "kinds-3": {"size": 24, "kinds": 3},
    "kinds-4-per-kind": {"size": 24, "kinds": 4, "share": (0.4, 0.3, 0.2), "threshold": (0.2, 0.3, 0.4, 0.5),
                         "rule": "random"},
    "kinds-3-shares-sum": {"size": 20, "kinds": 3, "share": [0.5, 0.3, 0.2], "rule": "satisfying"},
    "kinds-8": {"size": 30, "kinds": 8, "threshold": 0.25, "rule": "random", "wrap": True},
    "uniform": {"size": 24, "threshold": "uniform:0.1:0.5", "rule": "random"},
    "normal-kinds-3": {"size": 24, "kinds": 3, "threshold": "normal:0.3:0.1", "draws": "indexed"},
    "mix": {"size": 24, "threshold": "mix:0.2@0.7,0.6@0.3", "rule": "sequential"},
    "max-likeness": {"size": 24, "threshold": (0.2, 0.3), "max_likeness": 0.8, "rule": "random"},
    "max-likeness-per-kind": {"size": 24, "kinds": 3, "threshold": 0.2, "max_likeness": (0.7, 0.8, 0.9),
                              "rule": "nearest"},
    "like-count": {"size": 24, "like_count": 3, "rule": "sequential"},
    "like-count-kinds-3": {"size": 24, "kinds": 3, "like_count": 2, "max_likeness": 0.9, "noise": 0.01},
    "preset-abm-small": {"preset": "abm-small"},
    "preset-teaching-overridden": {"preset": "teaching", "size": 30, "threshold": 0.4},
    "preset-ring": {"preset": "ring", "size": (200, 1)},
    "line-kinds-3": {"size": (90, 1), "neighbourhood": "line", "radius": 3, "kinds": 3, "rule": "random",
                     "threshold": 0.4},
}


def lab_lines(lab, seed, frames, options, *extra):
    out = lab("replay", "--seed", seed, "--max-steps", frames, *lab_options(options), *extra).stdout
    return out.splitlines()


def world_lines(world, frames):
    """The lines of frames, as the run makes them: each line, then a step unless nobody is unhappy."""
    lines = []
    for _ in range(frames):
        lines.append(world.statistics_line())
        if world.converged:
            break
        world.step()
    return lines


def kinds_in_picture(png_path, world):
    """The kind each cell's square shows in a replay's PNG, through the colours of the world's own picture.

    A line's picture is its history, a row a step: its last row is the line as it stands.
    """
    theirs = np.asarray(Image.open(png_path).convert("RGB"))
    pitch = theirs.shape[1] // world.grid.shape[1]
    centres = theirs[pitch // 2::pitch, pitch // 2::pitch][-world.grid.shape[0]:]
    colours = {}
    for kind in range(world.kinds + 1):
        seen = {tuple(c) for c in centres[world.grid == kind]}
        assert len(seen) <= 1, f"kind {kind} drawn in {len(seen)} colours"
        colours.update({c: kind for c in seen})
    return np.vectorize(lambda *rgb: colours.get(rgb, -1))(centres[..., 0], centres[..., 1], centres[..., 2])


@pytest.mark.parametrize("seed", WINDOW_SEEDS)
def test_window_lines_are_the_labs(lab, seed):
    world = hv.World(seed)
    assert world_lines(world, 300) == lab_lines(lab, seed, 300, {})


@pytest.mark.parametrize("options", MODELS + list(WANTS.values()), ids=MODEL_IDS + list(WANTS))
def test_model_lines_and_grid_are_the_labs(lab, tmp_path, options):
    seed = 1714564800
    for frames in (1, 7, 40):
        world = hv.World(seed, **options)
        assert world_lines(world, frames) == lab_lines(lab, seed, frames, options), frames
        # The grid after those frames' steps: the replay's picture shows the same kinds.
        png = tmp_path / f"{frames}.png"
        lab("replay", "--seed", seed, "--max-steps", frames, *lab_options(options), "--png", png)
        if world.steps > 0:
            assert np.array_equal(kinds_in_picture(png, world), world.grid)
            assert world.to_png() == png.read_bytes()


def test_statistics_line_text():
    line = hv.World(1714564800).statistics_line()
    assert re.fullmatch(r"likeness: \d+\.\d{6}% unhappy: \d+\.\d{6}%", line)


@pytest.mark.parametrize("options, frames, every, metrics", [
    ({}, 400, 1, False),
    ({}, 400, 9, True),
    ({"size": 20, "rule": "random", "vacancy": 0.2}, 100000, 3, True),
    ({"size": 18, "threshold": (0.2, 0.5), "wrap": True, "rule": "nearest"}, 100000, 1, False),
    ({"size": 20, "kinds": 3, "threshold": "mix:0.2@0.7,0.6@0.3", "rule": "random"}, 100000, 2, True),
    ({"size": 20, "like_count": 3, "max_likeness": (0.9, 1), "rule": "random"}, 100000, 1, True),
    ({"preset": "ring", "size": (120, 1), "kinds": 3, "vacancy": 0.1, "rule": "random"}, 100000, 1, True),
])
def test_run_table_is_the_labs_csv(lab, tmp_path, options, frames, every, metrics):
    seed = 1714564800
    csv = tmp_path / "run.csv"
    extra = ["--every", every, "--csv", csv] + (["--metrics"] if metrics else [])
    lines = lab_lines(lab, seed, frames, options, *extra)
    result = hv.replay(seed, max_steps=frames, every=every, metrics=metrics, **options)
    assert result.csv == csv.read_text()
    assert_table_is_csv(result.table, result.csv)
    assert result.lines == lines
    assert result.frames == len(result.table) if every == 1 else result.frames >= len(result.table)
    table = hv.World(seed, **options).run(max_steps=frames, every=every, metrics=metrics)
    pd.testing.assert_frame_equal(table, result.table, check_exact=True)


def test_converged_run_and_its_picture(lab, tmp_path):
    options = {"size": 16, "rule": "random", "vacancy": 0.25}
    png = tmp_path / "end.png"
    lab("replay", "--seed", 3, *lab_options(options), "--png", png)
    world = hv.World(3, **options)
    moves = world.step(100000)
    assert world.converged and world.moves == moves > 0
    assert world.step() == 0 and world.step(5) == 0
    assert not world.unhappy_mask().any()
    assert world.to_png() == png.read_bytes()
    assert world._repr_png_() == png.read_bytes()
    assert world.to_png(tmp_path / "mine.png") == (tmp_path / "mine.png").read_bytes()


def test_a_frozen_run_ends_where_the_labs_does(lab):
    # Wanting much and moving only where it would be content, this world soon
    # has unhappy agents that can never move.
    options = {"size": 10, "rule": "satisfying", "threshold": 0.7}
    lines = lab_lines(lab, 7, 100000, options)
    result = hv.replay(7, **options)
    assert result.lines == lines and result.frames == len(lines) < 100000
    assert result.world.frozen and not result.world.converged and not result.converged
    assert not hv.World(7, **options).frozen
    # Nothing moves any more, however long it steps.
    assert result.world.step(500) == 0 and result.world.frozen


def test_threshold_change_is_the_labs_change(lab):
    seed = 1714564800
    world = hv.World(seed)
    lines = world_lines(world, 19)
    world.set_threshold((0.5, 0.4))
    assert world.thresholds == (0.5, 0.4)
    lines += world_lines(world, 31)
    assert lines == lab_lines(lab, seed, 50, {}, "--change", "20:0.5,0.4")


@pytest.mark.parametrize("options, change, lab_change", [
    ({"kinds": 3, "size": 24}, (0.5, 0.4, 0.2), "0.5,0.4,0.2"),
    ({"kinds": 3, "size": 24}, 0.45, "0.45"),
    ({"kinds": 4, "size": 24, "threshold": "uniform:0.1:0.5", "rule": "random"}, (0.6, 0.1, 0.3, 0.2),
     "0.6,0.1,0.3,0.2"),
])
def test_threshold_change_of_more_kinds_is_the_labs_change(lab, options, change, lab_change):
    seed = 1714564800
    world = hv.World(seed, **options)
    lines = world_lines(world, 9)
    world.set_threshold(change)
    expected = change if isinstance(change, tuple) else (change,) * world.kinds
    assert world.thresholds == expected
    lines += world_lines(world, 21)
    assert lines == lab_lines(lab, seed, 30, options, "--change", "10:" + lab_change)
    # Every agent now has its kind's new threshold, drawn ones too.
    own = world.own_thresholds()
    for kind in range(1, world.kinds + 1):
        assert (own[world.grid == kind] == expected[kind - 1]).all()


def test_unhappy_mask_likeness_and_metrics_agree_with_the_line():
    world = hv.World(1714564800, size=30, threshold=0.4)
    world.step(25)
    grid, mask, likeness = world.grid, world.unhappy_mask(), world.likeness()
    agents = np.count_nonzero(grid)
    assert not mask[grid == 0].any() and (likeness[grid == 0] == 0).all()
    assert (likeness[mask] < 0.4).all() and (likeness[(grid != 0) & ~mask] >= 0.4).all()
    m = world.metrics()
    assert m["steps"] == world.steps == 25 and m["moves"] == world.moves
    assert m["unhappy_percent"] == pytest.approx(100 * mask.sum() / agents)
    assert m["likeness_percent"] == pytest.approx(100 * likeness[grid != 0].mean())
    assert world.statistics_line() == f"likeness: {m['likeness_percent']:f}% unhappy: {m['unhappy_percent']:f}%"


@pytest.mark.parametrize("make_twin", [
    lambda w: w.copy(),
    copy.copy,
    copy.deepcopy,
    lambda w: pickle.loads(pickle.dumps(w)),
], ids=["copy", "copy.copy", "deepcopy", "pickle"])
@pytest.mark.parametrize("options", [{}, {"size": 30, "rule": "sequential", "noise": 0.02}], ids=["window", "general"])
def test_copies_have_the_same_future(make_twin, options):
    world = hv.World(1714564800, **options)
    world.step(30)
    world.set_threshold(0.45)
    world.step(12)
    twin = make_twin(world)
    assert (twin.steps, twin.moves, twin.thresholds) == (world.steps, world.moves, world.thresholds)
    assert np.array_equal(twin.grid, world.grid)
    assert world_lines(twin, 60) == world_lines(world, 60)
    assert np.array_equal(twin.grid, world.grid) and twin.moves == world.moves
    # Independent from then on.
    before = twin.grid.copy()
    world.step(50)
    assert np.array_equal(twin.grid, before)


def test_pickle_of_a_converged_world():
    world = hv.World(3, size=16, rule="random", vacancy=0.25)
    world.step(100000)
    again = pickle.loads(pickle.dumps(world))
    assert again.converged and again.steps == world.steps and np.array_equal(again.grid, world.grid)


def test_grid_is_a_read_only_view_that_follows_the_steps():
    world = hv.World(1714564800, size=(30, 20))
    grid = world.grid
    assert grid.shape == (20, 30) and grid.dtype == np.uint8
    assert set(np.unique(grid)) == {0, 1, 2}
    assert np.count_nonzero(grid == 0) == 60
    before = grid.copy()
    world.step(200)
    assert not np.array_equal(grid, before)
    assert np.array_equal(grid, world.grid) and np.shares_memory(grid, world.grid)
    assert not grid.flags.writeable and not grid.flags.owndata
    with pytest.raises(ValueError):
        grid[0, 0] = 1
    # The view keeps its world alive.
    orphan = hv.World(5).grid
    del world
    assert np.count_nonzero(orphan) == 1440


def lab_message(lab, args):
    done = lab("replay", "--seed", 1, *args, check=False)
    assert done.returncode == 2
    return done.stderr.strip().removeprefix("halvarine-lab: ")


@pytest.mark.parametrize("options", [
    {"vacancy": 2}, {"vacancy": 0}, {"share": 1.5}, {"size": 3}, {"size": "x"}, {"size": (40, 10001)},
    {"threshold": (0.3, 2)}, {"threshold": float("nan")}, {"neighbourhood": "triangle"}, {"radius": 9},
    {"rule": "fast"}, {"draws": "sometimes"}, {"noise": -0.1}, {"size": 4, "radius": 3}, {"size": 4, "share": 0.02, "vacancy": 0.3},
])
def test_bad_options_raise_the_labs_message(lab, options):
    with pytest.raises(ValueError) as raised:
        hv.World(1, **options)
    assert str(raised.value) == lab_message(lab, lab_options(options))


def test_bad_threshold_change_raises_the_labs_message(lab):
    world = hv.World(1)
    with pytest.raises(ValueError) as raised:
        world.set_threshold(1.5)
    assert str(raised.value) == lab_message(lab, ["--threshold", "1.5"])
    assert world.thresholds == (0.3, 0.3)


@pytest.mark.parametrize("date, second", [
    ("2024-05-01 12:00:00", 1714564800),
    ("1970-01-01 00:00:00", 0),
    ("2106-02-07 06:28:15", 4294967295),
])
def test_a_date_starts_the_world_replay_at_starts(lab, date, second):
    world = hv.World(date, size=30, rule="random")
    assert world.seed == second
    out = lab("replay", "--at", date, "--max-steps", 40, "--size", 30, "--rule", "random").stdout
    assert world_lines(world, 40) == out.splitlines()
    assert hv.replay(date, max_steps=40, size=30, rule="random").lines == out.splitlines()


@pytest.mark.parametrize("text", [
    "2024-02-30 00:00:00", "2106-02-07 06:28:16", "1969-12-31 23:59:59", "2024-05-01T12:00:00",
    "2024-5-1 12:00:00", " 2024-05-01 12:00:00", "1714564800", "-5", "",
])
def test_a_bad_date_raises_the_labs_message(lab, text):
    done = lab("replay", "--at", text, "--max-steps", 1, check=False)
    assert done.returncode == 2
    with pytest.raises(ValueError) as raised:
        hv.World(text)
    assert str(raised.value) == done.stderr.strip().removeprefix("halvarine-lab: ")


@pytest.mark.parametrize("call, error", [
    (lambda: hv.World(b"2024-05-01 12:00:00"), TypeError),
    (lambda: hv.World(1.0), TypeError),
    (lambda: hv.World(-1), ValueError),
    (lambda: hv.World(2**32), ValueError),
    (lambda: hv.World(2**80), ValueError),
    (lambda: hv.World(1, vacancy=[0.1]), TypeError),
    (lambda: hv.World(1, radius=1.5), TypeError),
    (lambda: hv.World(1, size=(1, 2, 3)), TypeError),
    (lambda: hv.World(1, rule=3), TypeError),
    (lambda: hv.World(1, wrap=1), TypeError),
    (lambda: hv.World(1, colour="red"), TypeError),
    (lambda: hv.World(1).step("a"), TypeError),
    (lambda: hv.World(1).step(True), TypeError),
    (lambda: hv.World(1).step(-1), ValueError),
    (lambda: hv.World(1).step(2**70), (ValueError, OverflowError, TypeError)),
    (lambda: hv.World(1).set_threshold(None), TypeError),
    (lambda: hv.World(1).run(max_steps=0), ValueError),
    (lambda: hv.World(1).run(every=0.5), TypeError),
    (lambda: hv.World(1).to_png(cell=1000), ValueError),
])
def test_wrong_types_and_values_raise(call, error):
    with pytest.raises(error):
        call()


def test_two_threads_step_two_worlds():
    def future(world):
        world.step(3000)
        return world.statistics_line(), world.grid.copy(), world.moves

    alone = [future(hv.World(seed, size=60)) for seed in (11, 12)]
    worlds = [hv.World(seed, size=60) for seed in (11, 12)]
    results = [None, None]
    threads = [threading.Thread(target=lambda i=i: results.__setitem__(i, future(worlds[i]))) for i in (0, 1)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for (line, grid, moves), (line2, grid2, moves2) in zip(alone, results):
        assert line == line2 and moves == moves2 and np.array_equal(grid, grid2)


def test_one_world_from_two_threads_is_refused_not_raced():
    world = hv.World(7, size=300, rule="random")
    twin = world.copy()
    refused = []

    def step():
        try:
            world.step(20)
        except ValueError as e:
            refused.append(str(e))

    threads = [threading.Thread(target=step) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all("busy" in r for r in refused)
    twin.step(20 * (2 - len(refused)))
    assert np.array_equal(world.grid, twin.grid) and world.steps == twin.steps


def test_version_is_the_programs():
    text = (ROOT / "CMakeLists.txt").read_text()
    assert hv.__version__ == re.search(r"project\(halvarine VERSION ([0-9.]+)", text).group(1)


@pytest.mark.parametrize("call", [
    lambda world, steps: world.step(steps),
    lambda world, steps: world.run(max_steps=steps, every=steps),
], ids=["step", "run"])
def test_ctrl_c_stops_a_long_step_after_a_whole_step(call):
    # Steps enough for some seconds: stopped early, the world has made fewer.
    steps = 100_000_000
    world = hv.World(9, size=40, threshold=0.9, noise=0.5)
    timer = threading.Timer(0.2, _thread.interrupt_main)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            call(world, steps)
    finally:
        timer.cancel()
    assert 0 < world.steps < steps and not world.converged
    # Stopped between steps: the world is the one its steps make.
    again = hv.World(9, size=40, threshold=0.9, noise=0.5)
    again.step(world.steps)
    assert np.array_equal(again.grid, world.grid) and again.moves == world.moves
    assert again.statistics_line() == world.statistics_line()


@pytest.mark.parametrize("wrap", [False, True], ids=["line", "ring"])
def test_a_lines_run_lengths_follow_its_grid(wrap):
    world = hv.World(1714564800, size=(90, 1), neighbourhood="line", radius=3, wrap=wrap, threshold=0.5,
                     rule="random")
    world.step(3)
    row = world.grid[0].astype(int)
    agents = row[row != 0]
    # A run begins at an agent whose left neighbour (round the ring, the last
    # cell) is not of its kind; without empty cells, wherever the kind changes.
    left = np.roll(row, 1) if wrap else np.concatenate(([0], row[:-1]))
    starts = np.count_nonzero((row != 0) & (row != left))
    changes = np.count_nonzero(agents[1:] != agents[:-1])
    runs_skipping = (changes + (agents[-1] != agents[0]) or 1) if wrap else changes + 1
    m = world.metrics()
    assert m["mean_run_length"] == pytest.approx(len(agents) / max(starts, 1))
    assert m["mean_run_length_skipping_empty"] == pytest.approx(len(agents) / runs_skipping)
    assert 0 < m["dissimilarity"] <= 1


def round_half_away(x):
    return int(np.floor(x + 0.5))


def kinds_own_thresholds(world):
    """Each kind's agents' thresholds, sorted: what the agents carry wherever they move."""
    grid, own = world.grid, world.own_thresholds()
    return [np.sort(own[grid == kind]) for kind in range(1, world.kinds + 1)]


@pytest.mark.parametrize("options", [
    {"size": 30, "threshold": (0.2, 0.45)},
    {"size": 30, "kinds": 5, "threshold": (0.1, 0.2, 0.3, 0.4, 0.5), "rule": "random"},
    {"size": 30, "like_count": 3},
], ids=["two", "five", "count"])
def test_own_thresholds_are_the_kinds_without_drawn_thresholds(options):
    world = hv.World(1714564800, **options)
    world.step(40)
    own, grid = world.own_thresholds(), world.grid
    assert own.shape == grid.shape and own.dtype == np.float64
    assert (own[grid == 0] == 0).all()
    for kind in range(1, world.kinds + 1):
        assert (own[grid == kind] == world.thresholds[kind - 1]).all()


@pytest.mark.parametrize("kinds", [2, 3])
@pytest.mark.parametrize("low, high", [(0.1, 0.5), (0.35, 0.9)])
def test_uniform_thresholds_lie_within_their_bounds_and_stay_with_their_agents(kinds, low, high):
    world = hv.World(7, size=40, kinds=kinds, threshold=f"uniform:{low}:{high}", rule="random")
    before = kinds_own_thresholds(world)
    own, grid = world.own_thresholds(), world.grid
    agents = own[grid != 0]
    assert (own[grid == 0] == 0).all()
    assert (agents >= low).all() and (agents <= high).all()
    # Drawn, not one value: spread over the range (some 1440 agents).
    assert agents.min() < low + 0.05 * (high - low) and agents.max() > high - 0.05 * (high - low)
    assert len(np.unique(agents)) > 0.9 * len(agents)
    world.step(200)
    assert world.moves > 0
    for kind_before, kind_after in zip(before, kinds_own_thresholds(world)):
        assert np.array_equal(kind_before, kind_after)
    # The verdicts use them: unhappy exactly where the likeness is below the agent's own.
    grid, own, likeness = world.grid, world.own_thresholds(), world.likeness()
    assert np.array_equal(world.unhappy_mask(), (grid != 0) & (likeness < own))


def test_normal_thresholds_are_clipped_and_centred():
    world = hv.World(11, size=60, kinds=3, threshold="normal:0.3:0.2")
    agents = world.own_thresholds()[world.grid != 0]
    assert (agents >= 0).all() and (agents <= 1).all()
    assert (agents == 0).any()  # 1.5 SD below the mean: clipped to 0 for some of 3240 agents
    assert abs(np.median(agents) - 0.3) < 0.02


@pytest.mark.parametrize("options", [
    {"size": (23, 17), "threshold": "normal:0.4:0.3"},
    {"size": (23, 17), "kinds": 3, "threshold": "uniform:0.1:0.7"},
    {"size": (23, 17), "kinds": 3, "threshold": "mix:0.2@0.1,0.5@0.2,0.8@0.7"},
], ids=["normal", "uniform", "mix"])
def test_own_thresholds_are_the_labs_drawn_thresholds_bit_for_bit(lab, tmp_path, options):
    """Before the first step, a World's own thresholds are the lab's file, row by row and double for double."""
    world = hv.World(4242, **options)
    path = tmp_path / "own.csv"
    lab("replay", "--seed", 4242, "--max-steps", 1, *lab_options(options), "--own-thresholds", path)
    rows = path.read_text().splitlines()
    assert rows[0] == "x,y,kind,threshold"
    grid, own = world.grid, world.own_thresholds()
    ys, xs = np.nonzero(grid)  # row by row: the lab's cell order
    assert len(rows) - 1 == len(xs)
    for row, x, y in zip(rows[1:], xs, ys):
        fx, fy, kind, threshold = row.split(",")
        assert (int(fx), int(fy), int(kind)) == (x, y, grid[y, x])
        assert float(threshold) == own[y, x], row  # Python's float() reads the shortest digits back exactly


@pytest.mark.parametrize("kinds, levels", [
    (2, [(0.2, 0.7), (0.6, 0.3)]),
    (3, [(0.1, 0.25), (0.4, 0.5), (0.75, 0.25)]),
    (4, [(0.5, 0.15), (0.3, 0.85)]),
])
def test_mix_thresholds_hold_each_kinds_shares(kinds, levels):
    text = "mix:" + ",".join(f"{f}@{s}" for f, s in levels)
    world = hv.World(5, size=36, kinds=kinds, threshold=text, rule="random")
    world.step(100)
    grid, own = world.grid, world.own_thresholds()
    for kind in range(1, kinds + 1):
        mine = own[grid == kind]
        n, before = len(mine), 0.0
        for j, (level, share) in enumerate(levels):
            start = round_half_away(n * before)
            before += share
            end = n if j == len(levels) - 1 else round_half_away(n * before)
            assert np.count_nonzero(mine == level) == end - start, (kind, level)
        assert np.isin(mine, [f for f, _ in levels]).all()


PICKLED = {
    "kinds-3": {"size": 24, "kinds": 3, "share": (0.5, 0.3), "rule": "random"},
    "mix": {"size": 24, "kinds": 3, "threshold": "mix:0.2@0.7,0.6@0.3", "rule": "random"},
    "uniform": {"size": 24, "threshold": "uniform:0.1:0.6", "max_likeness": 0.9, "rule": "sequential"},
    "like-count": {"size": 24, "like_count": 3, "rule": "sequential", "noise": 0.02},
    "preset": {"preset": "abm-small", "max_likeness": 0.95},
    "ring": {"size": (150, 1), "neighbourhood": "line", "radius": 3, "wrap": True, "kinds": 3, "rule": "random",
             "threshold": 0.5},
}


@pytest.mark.parametrize("make_twin", [
    lambda w: w.copy(),
    copy.deepcopy,
    lambda w: pickle.loads(pickle.dumps(w)),
], ids=["copy", "deepcopy", "pickle"])
@pytest.mark.parametrize("options", list(PICKLED.values()), ids=list(PICKLED))
def test_copies_of_worlds_with_wants_have_the_same_future(make_twin, options):
    world = hv.World(1714564800, **options)
    world.step(15)
    twin = make_twin(world)
    assert (twin.steps, twin.moves, twin.thresholds) == (world.steps, world.moves, world.thresholds)
    assert repr(twin) == repr(world)
    assert np.array_equal(twin.grid, world.grid)
    assert np.array_equal(twin.own_thresholds(), world.own_thresholds())
    assert world_lines(twin, 40) == world_lines(world, 40)
    assert np.array_equal(twin.grid, world.grid) and twin.moves == world.moves


@pytest.mark.parametrize("options", [
    {"size": 24, "kinds": 3, "rule": "random"},
    {"size": 24, "kinds": 3, "threshold": "uniform:0.1:0.5", "rule": "random"},
], ids=["kinds-3", "kinds-3-uniform"])
def test_pickles_keep_threshold_changes_of_three_kinds(options):
    world = hv.World(99, **options)
    world.step(10)
    world.set_threshold((0.5, 0.2, 0.4))
    world.step(7)
    world.set_threshold(0.35)
    world.step(5)
    world.set_threshold((0.1, 0.6, 0.3))
    again = pickle.loads(pickle.dumps(world))
    assert again.thresholds == world.thresholds == (0.1, 0.6, 0.3)
    assert again.steps == world.steps and np.array_equal(again.grid, world.grid)
    assert np.array_equal(again.own_thresholds(), world.own_thresholds())
    assert world_lines(again, 30) == world_lines(world, 30)
    # The changes are part of its history: a world without them differs.
    plain = hv.World(99, **options)
    plain.step(world.steps)
    assert plain.statistics_line() != world.statistics_line() or not np.array_equal(plain.grid, world.grid)


@pytest.mark.parametrize("options", [
    {"kinds": 9}, {"kinds": 1}, {"kinds": 3, "threshold": (0.3, 0.4)}, {"threshold": (0.3, 0.4, 0.5)},
    {"kinds": 3, "share": (0.5, 0.6)}, {"kinds": 3, "share": 0.5}, {"share": (0.5, 0.4)},
    {"like_count": 3, "threshold": 0.3}, {"like_count": 9}, {"like_count": -1},
    {"threshold": 0.4, "max_likeness": 0.3}, {"kinds": 3, "max_likeness": (0.9, 0.8)},
    {"threshold": "uniform:0.5:0.1"}, {"threshold": "normal:0.3"}, {"threshold": "mix:0.2@0.5,0.6@0.3"},
    {"threshold": "poisson:3"}, {"preset": "nope"}, {"neighbourhood": "line"},
    {"preset": "ring", "size": 40},
])
def test_bad_wants_raise_the_labs_message(lab, options):
    with pytest.raises(ValueError) as raised:
        hv.World(1, **options)
    assert str(raised.value) == lab_message(lab, lab_options(options))


def test_bad_threshold_change_of_three_kinds_raises_the_labs_message(lab):
    world = hv.World(1, kinds=3)
    with pytest.raises(ValueError) as raised:
        world.set_threshold((0.3, 0.4))
    assert str(raised.value) == lab_message(lab, ["--kinds", 3, "--threshold", "0.3,0.4"])
    with pytest.raises(ValueError):
        hv.World(1, like_count=2).set_threshold(0.4)
    assert world.thresholds == (0.3, 0.3, 0.3)


@pytest.mark.parametrize("call, error", [
    (lambda: hv.World(1, threshold=(0.1,) * 9), TypeError),
    (lambda: hv.World(1, threshold=()), TypeError),
    (lambda: hv.World(1, share=[0.3, None]), TypeError),
    (lambda: hv.World(1, max_likeness={"a": 1}), TypeError),
    (lambda: hv.World(1, kinds=2.5), TypeError),
    (lambda: hv.World(1, kinds=True), TypeError),
    (lambda: hv.World(1, like_count=1.5), TypeError),
    (lambda: hv.World(1, preset=3), TypeError),
    (lambda: hv.World(1, preset=["ring"]), TypeError),
    (lambda: hv.World(1, kind=3), TypeError),
    (lambda: hv.World(1, kinds=3).set_threshold((0.1,) * 9), TypeError),
    (lambda: hv.replay(1, kinds=9), ValueError),
    (lambda: hv.replay(1, like_counts=2), TypeError),
])
def test_wrong_types_and_values_of_wants_raise(call, error):
    with pytest.raises(error):
        call()
