"""Schelling's segregation model on the Halvarine engine.

A World is the engine's world, seeded and stepped as halvarine-lab runs it: the
same draws, the same statistics lines, the same CSV rows and PNG bytes. Model
options are the lab's, named with underscores (one keyword for each row of the
engine's table of model options); each value goes to the engine as it is,
checked by the kind of value its option takes and then by the lab's own code,
so a bad value raises ValueError with the lab's message (docs/python.md).
"""
import io
import numbers
from collections import namedtuple

import warnings

from ._halvarine import CoreWorld as _CoreWorld
from ._halvarine import __version__
from ._halvarine import default_jobs as _default_jobs
from ._halvarine import ensemble as _ensemble
from ._halvarine import from_state as _from_state
from ._halvarine import report_columns as _report_columns
from ._halvarine import report_layout as _report_layout
from ._halvarine import second_at as _second_at
from ._halvarine import sweep as _sweep
from ._halvarine import sweep_runs as _sweep_runs

__all__ = ["World", "Replay", "replay", "ensemble", "sweep", "range", "columns", "__version__"]

# replay's cap on frames when none is given.
DEFAULT_MAX_STEPS = 100000


def _is_number(value):
    return isinstance(value, numbers.Real) and not isinstance(value, bool)


def _is_whole(value):
    return isinstance(value, numbers.Integral) and not isinstance(value, bool)


def _model_options(**options):
    """The model options as given, for the engine to check by the kind each takes; None leaves one out."""
    return {name: value for name, value in options.items() if value is not None}


def columns(report, metrics=False):
    """The columns of a report, in order, as the lab's table of report columns makes them.

    report: "replay" (World.run and replay's table), "ensemble", "sweep" (a row of its CSV) or "metrics"
    (World.metrics()); metrics: with the metric columns of replay and ensemble.
    """
    if not isinstance(metrics, bool):
        raise TypeError(f"metrics: expected True or False, not {type(metrics).__name__}")
    return _report_layout(str(report), metrics)


# pandas' type of a column by how the lab writes it: whole figures stay whole
# and dates text even in a table without rows.
_DTYPES = {"whole": "int64", "shortest": "float64", "six_decimals": "float64", "utc_date": "object"}
_COLUMN_DTYPES = {name: _DTYPES[form] for name, _, form, _ in _report_columns()}


def _read_table(text, report, metrics=False):
    """The lab's CSV text of a report as a DataFrame, every float the double its text reads as.

    pandas' default float reader is fast but not correctly rounded: a figure
    written with 17 digits can come back one unit in the last place off. The
    round-trip reader is Python's own, correctly rounded. The figures' columns
    take their types from the table of report columns.
    """
    import pandas as pd

    dtypes = {name: _COLUMN_DTYPES[name] for name in columns(report, metrics) if name in _COLUMN_DTYPES}
    return pd.read_csv(io.StringIO(text), float_precision="round_trip", dtype=dtypes)


class World:
    """One world of the engine, seeded with a start second (0 to 4294967295) or
    its UTC date "YYYY-MM-DD HH:MM:SS", as replay's --seed or --at.

    Every model option is a keyword named after the lab's option; left out, it
    is the window's. size takes one value or two (width and height); share,
    threshold and max_likeness one value or a tuple of one per kind; threshold
    also a distribution ("uniform:0.1:0.5", "normal:0.3:0.1",
    "mix:0.2@0.7,0.6@0.3"). Any option also takes the lab's text ("40x30",
    "0.3,0.5").
    """

    __slots__ = ("_core",)

    def __init__(self, seed, *, size=None, vacancy=None, share=None, threshold=None, neighbourhood=None,
                 radius=None, wrap=False, rule=None, draws=None, noise=None, kinds=None, max_likeness=None,
                 like_count=None, preset=None):
        if isinstance(seed, str):
            seed = _second_at(seed)
        elif not _is_whole(seed):
            raise TypeError(f"seed: expected a whole number or a UTC date, not {type(seed).__name__}")
        if not isinstance(wrap, bool):
            raise TypeError(f"wrap: expected True or False, not {type(wrap).__name__}")
        options = _model_options(size=size, vacancy=vacancy, share=share, threshold=threshold,
                                 neighbourhood=neighbourhood, radius=radius, rule=rule, draws=draws, noise=noise,
                                 kinds=kinds, max_likeness=max_likeness, like_count=like_count, preset=preset)
        self._core = _CoreWorld(int(seed), options, wrap)

    @classmethod
    def _wrap(cls, core):
        world = cls.__new__(cls)
        world._core = core
        return world

    def __repr__(self):
        options = self._core.options
        return (f"<halvarine.World seed {self._core.seed}{' ' + options if options else ''}: "
                f"step {self.steps}, {self.statistics_line()}>")

    # The run.
    def step(self, n=1):
        """Makes up to n steps of the rule, fewer once nobody is unhappy; returns the moves made."""
        if type(n) is not int:  # the common case first: a plain int needs no further look
            if not _is_whole(n):
                raise TypeError(f"step: expected a whole number of steps, not {type(n).__name__}")
            n = int(n)
        return self._core.step(n)

    @property
    def converged(self):
        """True when nobody is unhappy: no step would move anyone."""
        return self._core.converged

    @property
    def frozen(self):
        """True when somebody is unhappy but no step of the rule can ever move anyone (never while converged)."""
        return self._core.frozen

    @property
    def steps(self):
        return self._core.steps

    @property
    def moves(self):
        return self._core.moves

    @property
    def seed(self):
        return self._core.seed

    @property
    def kinds(self):
        """The number of kinds of agents."""
        return len(self._core.thresholds)

    @property
    def thresholds(self):
        """The kinds' thresholds now, a tuple of one per kind (under drawn thresholds, the agents' own are in
        own_thresholds(); under a like count, the kinds' thresholds are unused)."""
        return self._core.thresholds

    def set_threshold(self, threshold):
        """New thresholds from the next step on, one for every kind or a tuple of one per kind, as the viewer's
        change; under drawn thresholds every agent of a kind takes its kind's new one."""
        self._core.set_threshold(threshold)

    # What it looks like.
    def statistics_line(self):
        """The window's statistics line of the grid as it stands, without its newline."""
        return self._core.statistics_line()

    @property
    def grid(self):
        """The kinds, a read-only uint8 view (height, width) of the world's cells: 0 empty, 1 to K the kinds."""
        return self._core.grid

    def unhappy_mask(self):
        """True where an agent is unhappy, a new bool array (height, width)."""
        return self._core.unhappy_mask()

    def likeness(self):
        """Each agent's share of like neighbours, 0 on empty cells: a new float64 array (height, width)."""
        return self._core.likeness()

    def own_thresholds(self):
        """The threshold each agent is judged by, 0 on empty cells: its own under drawn thresholds, its kind's
        otherwise. A new float64 array (height, width)."""
        return self._core.own_thresholds()

    def metrics(self):
        """The lab's metrics of the grid as it stands, named as the CSV's columns."""
        return self._core.metrics()

    def to_png(self, path=None, cell=0):
        """The picture replay --png draws of this grid, as PNG bytes; written to path too when given."""
        if not _is_whole(cell):
            raise TypeError(f"cell: expected a whole number of pixels, not {type(cell).__name__}")
        data = self._core.png(int(cell))
        if path is not None:
            with open(path, "wb") as out:
                out.write(data)
        return data

    def _repr_png_(self):
        return self._core.png(0)

    def run(self, max_steps=DEFAULT_MAX_STEPS, every=1, metrics=False):
        """Runs frames from the world as it stands until nobody is unhappy or max_steps lines are made.

        Returns the rows replay --csv [--metrics] writes, as a DataFrame; frame 1
        is the world as it stood. On a new world they are replay's rows.
        """
        return self._run(max_steps, every, metrics)[0]

    def _run(self, max_steps, every, metrics):
        for name, value in (("max_steps", max_steps), ("every", every)):
            if not _is_whole(value):
                raise TypeError(f"{name}: expected a whole number, not {type(value).__name__}")
        if not isinstance(metrics, bool):
            raise TypeError(f"metrics: expected True or False, not {type(metrics).__name__}")
        csv, lines, converged, frames = self._core.run(int(max_steps), int(every), metrics)
        return _read_table(csv, "replay", metrics), csv, lines.splitlines(), converged, frames

    # Copies: exact, the copy's future is the original's.
    def copy(self):
        return World._wrap(self._core.copy())

    __copy__ = copy

    def __deepcopy__(self, memo):
        return self.copy()

    def __reduce__(self):
        return (_restore, self._core.state())


def _restore(seed, options, wrap, changes, steps):
    return World._wrap(_from_state(seed, options, wrap, changes, steps))


Replay = namedtuple("Replay", "lines table csv converged frames world")
Replay.__doc__ = """What halvarine-lab replay prints and writes: lines, the statistics lines on
standard output; table, the --csv rows as a DataFrame and csv their text; converged, frames,
and the world at the end."""


def replay(seed, *, max_steps=DEFAULT_MAX_STEPS, every=1, metrics=False, **options):
    """halvarine-lab replay --seed SEED (--at DATE when seed is a date) [--max-steps N] [--every N] [--metrics]
    with the model options given."""
    world = World(seed, **options)
    table, csv, lines, converged, frames = world._run(max_steps, every, metrics)
    return Replay(lines, table, csv, converged, frames, world)


def _progress(progress, total, what):
    """A callable that takes the runs done so far, and a closer: tqdm's bar, the caller's callable, or nothing."""
    if progress is False or progress is None:
        return None, lambda: None
    if progress is True:
        try:
            from tqdm.auto import tqdm
        except ImportError:
            return None, lambda: None
        bar = tqdm(total=total, desc=what, unit="run")
        return (lambda done: bar.update(done - bar.n)), bar.close
    if callable(progress):
        return progress, lambda: None
    raise TypeError(f"progress: expected True, False or a callable, not {type(progress).__name__}")


def ensemble(start, count, jobs=None, *, max_steps=DEFAULT_MAX_STEPS, metrics=False, progress=True, wrap=False,
             size=None, vacancy=None, share=None, threshold=None, neighbourhood=None, radius=None, rule=None,
             draws=None, noise=None, kinds=None, max_likeness=None, like_count=None, preset=None):
    """halvarine-lab ensemble --from START --count COUNT [--jobs JOBS]: its --csv rows as a DataFrame.

    start is a second (0 to 4294967295) or a UTC date "YYYY-MM-DD HH:MM:SS". jobs
    defaults to the lab's worker threads. The runs go on the lab's threads with
    the GIL released. progress: True for a tqdm bar, or a callable given the
    runs done so far. Ctrl-C stops it between runs: the rows finished so far are
    returned, with attrs["interrupted"] True, and a warning says so.
    """
    if isinstance(start, bool) or not isinstance(start, (numbers.Integral, str)):
        raise TypeError(f"start: expected a second or a UTC date, not {type(start).__name__}")
    if jobs is None:
        jobs = _default_jobs
    for name, value in (("count", count), ("jobs", jobs), ("max_steps", max_steps)):
        if not _is_whole(value):
            raise TypeError(f"{name}: expected a whole number, not {type(value).__name__}")
    if not isinstance(metrics, bool) or not isinstance(wrap, bool):
        raise TypeError("metrics, wrap: expected True or False")
    options = _model_options(size=size, vacancy=vacancy, share=share, threshold=threshold,
                             neighbourhood=neighbourhood, radius=radius, rule=rule, draws=draws, noise=noise,
                             kinds=kinds, max_likeness=max_likeness, like_count=like_count, preset=preset)
    update, close = _progress(progress, count, "ensemble")
    try:
        csv, interrupted, seconds = _ensemble(str(start), int(count), int(jobs), int(max_steps), metrics, options,
                                              wrap, update)
    finally:
        close()
    table = _read_table(csv, "ensemble", metrics)
    table.attrs["interrupted"] = interrupted
    table.attrs["seconds"] = seconds
    if interrupted:
        warnings.warn(f"interrupted: {len(table)} of {count} runs finished", RuntimeWarning, stacklevel=2)
    return table


_Range = namedtuple("Range", "start stop step")


def range(start, stop, step):  # noqa: A001 - the lab's word for from:to:step
    """A sweep's range from start to stop (inclusive) by step: the lab's "from:to:step"."""
    for name, value in (("start", start), ("stop", stop), ("step", step)):
        if not _is_number(value):
            raise TypeError(f"range {name}: expected a number, not {type(value).__name__}")
    return _Range(start, stop, step)


def sweep(*, runs=1, seed=1, max_steps=DEFAULT_MAX_STEPS, jobs=None, progress=True, yes=False, wrap=False,
          size=None, vacancy=None, share=None, threshold=None, neighbourhood=None, radius=None, rule=None,
          draws=None, noise=None, kinds=None, max_likeness=None, like_count=None, preset=None):
    """halvarine-lab sweep: every combination of the options given as lists or ranges, runs times each.

    Returns the rows of the sweep's --csv as a DataFrame, in run order. A list
    is a Python list ([0.2, 0.3]); a range is hv.range(start, stop, step); values
    per kind (share, threshold, max_likeness) are a tuple, in a list too
    ([0.3, (0.3, 0.5)]); a drawn threshold is one string ("uniform:0.1:0.5"),
    in a list too; a size is N or (W, H). preset is one name for every point,
    which the lists override. The runs go on the lab's threads with the GIL
    released; progress and Ctrl-C as in ensemble.
    """
    if jobs is None:
        jobs = _default_jobs
    for name, value in (("runs", runs), ("seed", seed), ("max_steps", max_steps), ("jobs", jobs)):
        if not _is_whole(value):
            raise TypeError(f"{name}: expected a whole number, not {type(value).__name__}")
    for name, value in (("yes", yes), ("wrap", wrap)):
        if not isinstance(value, bool):
            raise TypeError(f"{name}: expected True or False, not {type(value).__name__}")
    options = _model_options(size=size, vacancy=vacancy, share=share, threshold=threshold,
                             neighbourhood=neighbourhood, radius=radius, rule=rule, draws=draws, noise=noise,
                             kinds=kinds, max_likeness=max_likeness, like_count=like_count, preset=preset)
    # Seeds beyond the lab's range are refused by its own check, whatever their size.
    seed = int(seed) if 0 <= seed <= 2**32 else -1
    total = _sweep_runs(options, wrap, int(runs), seed, int(max_steps), yes) if progress is True else None
    update, close = _progress(progress, total, "sweep")
    try:
        csv, interrupted, seconds = _sweep(options, wrap, int(runs), seed, int(max_steps), int(jobs), yes, update)
    finally:
        close()
    table = _read_table(csv, "sweep")
    table.attrs["interrupted"] = interrupted
    table.attrs["seconds"] = seconds
    if interrupted:
        warnings.warn(f"interrupted: {len(table)} runs finished", RuntimeWarning, stacklevel=2)
    return table
