# Quick start: `make run` opens the window, `make test` runs every test.
# Both install whatever Debian packages are missing first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run install python test clean lab bench screenshot phase scaling video-sizes web web-screenshot results

deps:
	@bash scripts/install-deps.sh

# One configuration of build/ for running and for testing, so that neither
# rebuilds the other's work.
configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DHALVARINE_WERROR=ON

# The two programs only; make test builds the rest.
build: configure
	cmake --build $(BUILD) -j $(JOBS) --target halvarine halvarine-lab

# The window program only: what it runs.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target halvarine
	./$(BUILD)/halvarine

# The two programs into $(PREFIX)/bin, so that the docs' examples run as written.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

# Remakes the lab's pictures in docs/lab and measures an ensemble of 1000 runs.
LAB_START ?= 2024-05-01 12:00:00
lab: build
	./$(BUILD)/halvarine-lab replay --at "$(LAB_START)" --png docs/lab/run.png --plot docs/lab/run.svg > /dev/null
	./$(BUILD)/halvarine-lab replay --at "$(LAB_START)" --gif docs/lab/run.gif --every 5 > /dev/null
	./$(BUILD)/halvarine-lab ensemble --from "$(LAB_START)" --count 1000 --plot docs/lab/ensemble.svg

# Phase diagrams (threshold x vacancy) at the window's size and at 100 x 100, and
# the rules side by side at 30 % wanted, into docs/sweep (docs/results.md).
PHASE_THRESHOLDS ?= 0.05:0.8:0.05
PHASE_VACANCIES ?= 0.02,0.05,0.1,0.2,0.3
phase: build
	mkdir -p docs/sweep
	./$(BUILD)/halvarine-lab sweep --threshold $(PHASE_THRESHOLDS) --vacancy $(PHASE_VACANCIES) \
	  --runs 10 --max-steps 200000 --csv docs/sweep/window.csv --summary docs/sweep/window-points.csv \
	  --plot docs/sweep/window.svg
	./$(BUILD)/halvarine-lab sweep --size 100 --draws indexed --threshold $(PHASE_THRESHOLDS) \
	  --vacancy $(PHASE_VACANCIES) --runs 5 --max-steps 2000000 --csv docs/sweep/size100.csv \
	  --summary docs/sweep/size100-points.csv --plot docs/sweep/size100.svg
	./$(BUILD)/halvarine-lab sweep --size 100 --draws indexed --threshold 0.3 --rule window,random,satisfying \
	  --runs 10 --max-steps 2000000 --csv docs/sweep/rules.csv --summary docs/sweep/rules-points.csv \
	  --plot docs/sweep/rules.svg
	python3 scripts/results_table.py docs/sweep

# The comparisons with published figures (docs/results.md): sweeps, pictures, figures and tables into
# docs/results/, and the framework comparison's two models timed with the Release benchmarks (build-bench).
# 3 to 6 minutes on the 2-core development machine; every file but docs/results/speed.md is the same byte for byte
# on every run.
results: build
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DHALVARINE_TESTS=OFF -DHALVARINE_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target halvarine_bench
	$(PYTHON) scripts/results.py --lab $(BUILD)/halvarine-lab --bench build-bench/halvarine_bench --jobs $(JOBS)

# The GIF and MP4 sizes of five runs: docs/lab/video-sizes.md (docs/performance.md).
video-sizes: build
	LAB=$(BUILD)/halvarine-lab bash scripts/video_sizes.sh

# The Python module into .venv, a virtual environment on Debian's own Python
# that sees Debian's NumPy and pandas (docs/python.md). Start .venv/bin/python.
# Its interpreter is also the notebooks' Jupyter kernel "halvarine", whose spec
# is kept inside .venv (--sys-prefix), where Jupyter run by that interpreter
# looks and nothing outside the checkout changes. The variable keeps the
# kernel's debugger from warning of Python's frozen modules on every start.
PYTHON ?= /usr/bin/python3
VENV ?= .venv
python: deps
	[ -x $(VENV)/bin/python ] || $(PYTHON) -m venv --system-site-packages $(VENV)
	$(VENV)/bin/python -m pip install --quiet --no-build-isolation ./python
	PYDEVD_DISABLE_FILE_VALIDATION=1 $(VENV)/bin/python -m ipykernel install --sys-prefix --name halvarine \
	  --display-name "Python (halvarine)" --env PYDEVD_DISABLE_FILE_VALIDATION 1

# The browser edition: build-web/halvarine.html, one file that opens from disk,
# and the same page as files for a server in build-web/site/ (docs/web.md).
web: deps
	JOBS=$(JOBS) bash scripts/build-web.sh

# Remakes docs/web.png: the page in headless Chromium, paused at step 400 of
# the viewer's example run with the pointer on its middle cell.
WEB_SCREENSHOT_QUERY ?= seed=1714564800&change=201:0.5&step=400
web-screenshot: web
	bash tests/web/setup.sh "$(CURDIR)" "$(CURDIR)/build-web/npm"
	NODE_PATH=build-web/npm/node_modules HALVARINE_WEB=build-web node scripts/web_measure.js screenshot \
	  '$(WEB_SCREENSHOT_QUERY)' docs/web.png

test: configure
	BUILD=$(BUILD) bash scripts/test.sh

# Remakes docs/screenshot.png: the window mid-run in a private Xvfb, checked
# against the model's grid before it is saved.
screenshot: configure
	cmake --build $(BUILD) -j $(JOBS) --target halvarine_screenshot
	./$(BUILD)/tests/window/halvarine_screenshot docs/screenshot.png

# Release benchmarks in build-bench: the Google Benchmark table, then each
# figure against its budget; fails when one is missed (docs/performance.md).
BENCH_ARGS ?= --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DHALVARINE_TESTS=OFF -DHALVARINE_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target halvarine_bench
	./build-bench/halvarine_bench $(BENCH_ARGS)

# Steps, moves and seconds to convergence against grid side (50 to 2000) for
# the window's rule and the random rule: docs/engine/scaling.md, .csv and .svg.
scaling: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DHALVARINE_TESTS=OFF -DHALVARINE_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target halvarine_scaling
	./build-bench/halvarine_scaling docs/engine

clean:
	rm -rf build build-* python/build python/halvarine.egg-info
