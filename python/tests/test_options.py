"""The engine's table of model options seen from Python: every row is a keyword
of World, ensemble and sweep, and values go to the engine as they are, checked
by the kind of value the row takes, an error naming the keyword."""
import inspect

import numpy as np
import pytest

import halvarine as hv
from halvarine._halvarine import model_options

KEYWORDS = {keyword for keyword, name, sweepable in model_options}


@pytest.mark.parametrize("function, own", [
    (hv.World, {"seed"}),
    (hv.ensemble, {"start", "count", "jobs", "max_steps", "metrics", "progress"}),
    (hv.sweep, {"runs", "seed", "max_steps", "jobs", "progress", "yes"}),
])
def test_every_row_is_a_keyword(function, own):
    assert set(inspect.signature(function).parameters) == own | KEYWORDS


def test_keywords_are_the_labs_names_with_underscores():
    for keyword, name, sweepable in model_options:
        assert keyword == name.replace("-", "_")
    assert {k for k, n, sweepable in model_options if not sweepable} == {"wrap", "preset"}


@pytest.mark.parametrize("call, error, message", [
    (lambda: hv.World(1, like_count=1.5), TypeError, "like_count: expected a whole number, not float"),
    (lambda: hv.World(1, max_likeness=(0.9,) * 9), TypeError,
     "max_likeness: expected one value or one per kind (at most 8), not 9"),
    (lambda: hv.World(1, max_likeness=(0.9, "a")), ValueError, "--max-likeness: 'a' in '0.9,a' is not a number"),
    (lambda: hv.World(1, rule=3), TypeError, "rule: expected a string, not int"),
    (lambda: hv.World(1, size=(1, 2, 3)), TypeError, "size: expected one value or two, not 3"),
    (lambda: hv.World(1, size=(20, 2.5)), TypeError, "size: expected a whole number, not float"),
    (lambda: hv.World(1, vacancy=[0.1]), TypeError, "vacancy: expected a number, not list"),
    (lambda: hv.World(1, colour="red"), TypeError, None),
    (lambda: hv.World(1).set_threshold((0.3, None)), TypeError, "threshold: expected a number, not NoneType"),
    (lambda: hv.sweep(threshold=[0.2, None], progress=False), TypeError, "threshold: expected a number, not NoneType"),
    (lambda: hv.sweep(like_count=[], progress=False), ValueError, "like_count: an empty list"),
    (lambda: hv.sweep(preset=["window", "ring"], progress=False), TypeError, "preset: expected a string, not list"),
    (lambda: hv.ensemble(1, 2, like_count=2.5, progress=False), TypeError,
     "like_count: expected a whole number, not float"),
])
def test_wrong_values_name_their_keyword(call, error, message):
    with pytest.raises(error) as raised:
        call()
    if message is not None:
        assert str(raised.value) == message


def test_numpy_values_are_numbers():
    plain = hv.World(5, size=(24, 20), vacancy=0.2, threshold=(0.3, 0.5), like_count=None, radius=2)
    typed = hv.World(5, size=(np.int64(24), np.int32(20)), vacancy=np.float64(0.2),
                     threshold=(np.float64(0.3), 0.5), radius=np.int16(2))
    assert typed.statistics_line() == plain.statistics_line()
    assert repr(typed) == repr(plain)
