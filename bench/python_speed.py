"""The Python module's speed against the lab's (docs/performance.md, "Python").

Run with the module's interpreter after make build and make python:
    .venv/bin/python bench/python_speed.py [--lab build/halvarine-lab] [--repeat 5]

Prints, as medians of the repetitions:
- a whole sweep: hv.sweep against halvarine-lab sweep with the same options
  (the lab's time includes starting its process);
- a run's table: World.run against halvarine-lab replay --csv, which also
  prints its lines;
- the cost of one step() call from Python above the step itself: w.step()
  called n times against w.step(n) once, on the same run;
- two Python threads stepping two worlds against one thread stepping both.
"""
import argparse
import pathlib
import statistics
import subprocess
import tempfile
import threading
import time

import halvarine as hv


def median_seconds(run, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lab", default=str(pathlib.Path(__file__).resolve().parents[1] / "build" / "halvarine-lab"))
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    repeat = args.repeat
    out = tempfile.mkdtemp()

    sweep_options = ["--threshold", "0.3", "--size", "300", "--draws", "indexed", "--rule", "random", "--runs", "100",
                     "--jobs", "2"]
    lab = median_seconds(lambda: subprocess.run([args.lab, "sweep", *sweep_options, "--csv", f"{out}/s.csv"],
                                                check=True, capture_output=True), repeat)
    py = median_seconds(lambda: hv.sweep(threshold=0.3, size=300, draws="indexed", rule="random", runs=100, jobs=2,
                                         progress=False), repeat)
    print(f"sweep, 100 random-rule runs of 300 x 300 on 2 threads: lab {lab:.3f} s, Python {py:.3f} s, "
          f"Python / lab {py / lab:.3f}")

    replay = ["--seed", "7", "--size", "300", "--threshold", "0.45", "--rule", "random", "--draws", "indexed",
              "--metrics"]
    lab = median_seconds(lambda: subprocess.run([args.lab, "replay", *replay, "--csv", f"{out}/r.csv"], check=True,
                                                capture_output=True), repeat)
    py = median_seconds(lambda: hv.World(7, size=300, threshold=0.45, rule="random", draws="indexed").run(
        metrics=True), repeat)
    print(f"run of 300 x 300, random rule, metrics every row: lab {lab:.3f} s, Python {py:.3f} s, Python / lab {py / lab:.3f}")

    n = 200000
    def one_call():
        w = hv.World(1714564800, size=1000, vacancy=0.5, threshold=0.9, draws="indexed")
        w.step(n)

    def many_calls():
        w = hv.World(1714564800, size=1000, vacancy=0.5, threshold=0.9, draws="indexed")
        step = w.step
        for _ in range(n):
            step()

    once = median_seconds(one_call, repeat)
    each = median_seconds(many_calls, repeat)
    print(f"step() from Python: {n} calls {each:.3f} s, one step({n}) {once:.3f} s, "
          f"{(each - once) / n * 1e6:.3f} us a call above the step")

    # Worlds small enough for the caches, made before the clock starts: the steps alone.
    model = dict(size=250, threshold=0.6, rule="sequential", draws="indexed")

    def timed_steps(threads):
        times = []
        for _ in range(repeat):
            worlds = [hv.World(seed, **model) for seed in (1, 2)]
            start = time.perf_counter()
            if threads:
                running = [threading.Thread(target=w.step, args=(80,)) for w in worlds]
                for t in running:
                    t.start()
                for t in running:
                    t.join()
            else:
                for w in worlds:
                    w.step(80)
            times.append(time.perf_counter() - start)
        return statistics.median(times)

    one = timed_steps(False)
    two = timed_steps(True)
    print(f"two worlds of 250 x 250, 80 sequential-rule steps each: one thread {one:.3f} s, two threads {two:.3f} s, "
          f"speed-up {one / two:.2f}")


if __name__ == "__main__":
    main()
