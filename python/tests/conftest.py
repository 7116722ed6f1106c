"""The lab to compare with: HALVARINE_LAB, else build/halvarine-lab in the checkout;
and its tables read exactly, to hold the module's DataFrames to."""
import csv
import io
import math
import os
import pathlib
import subprocess

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def lab():
    path = pathlib.Path(os.environ.get("HALVARINE_LAB", ROOT / "build" / "halvarine-lab"))
    if not path.is_file():
        pytest.fail(f"no halvarine-lab at {path}: build it, or name it in HALVARINE_LAB")

    def run(*args, check=True):
        return subprocess.run([str(path), *map(str, args)], capture_output=True, text=True, check=check)

    return run


def lab_options(options):
    """The lab's command-line options for World's keywords."""
    args = []
    for name, value in options.items():
        flag = "--" + name.replace("_", "-")
        if value is True:
            args.append(flag)
        elif isinstance(value, (tuple, list)):
            args += [flag, ("x" if name == "size" else ",").join(map(str, value))]
        else:
            args += [flag, value]
    return args


def _is_number(text):
    try:
        float(text)
    except ValueError:
        return False
    return True


def assert_table_is_csv(table, text):
    """Every cell of table is the lab's CSV text read exactly: a float column
    bit for bit as Python's float() reads each field (correctly rounded; an
    empty field is NaN), whole numbers and words as written."""
    rows = list(csv.reader(io.StringIO(text)))
    header, body = rows[0], rows[1:]
    assert list(table.columns) == header
    assert len(table) == len(body)
    for i, name in enumerate(header):
        texts = [row[i] for row in body]
        column = table[name].to_numpy()
        if column.dtype.kind == "f":
            exact = np.array([float(t) if t else math.nan for t in texts], dtype=np.float64)
            differ = np.flatnonzero(column.view(np.uint64) != exact.view(np.uint64))
            assert differ.size == 0, (f"{name}, {differ.size} of {len(texts)} rows: row {differ[0]} is "
                                      f"{column[differ[0]]!r} where the CSV has {texts[differ[0]]!r}")
        elif column.dtype.kind in "iu":
            assert column.tolist() == [int(t) for t in texts], name
        else:
            # Words: a column of numbers must not be left as text.
            assert not (texts and all(t and _is_number(t) for t in texts)), f"{name}: numbers left as text"
            assert ["" if isinstance(v, float) and math.isnan(v) else v for v in column.tolist()] == texts, name
