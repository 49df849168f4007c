#!/usr/bin/env python3
"""Runs benchmark programs in turn, round after round, and prints each benchmark's median time
with its spread (lowest and highest of the rounds) and, for named pairs, the ratio of medians.

On a shared machine one long run of one side and then one of the other measures the load as
much as the code; alternating short runs spreads the load over both sides.

  bench/interleave.py --rounds 7 --min-time 0.2 \\
      'build/bench/thread_pool_bench --benchmark_filter=Pool' \\
      'build/bench/thread_pool_bench --benchmark_filter=Omp' \\
      --pair Pool=Omp

Each --pair OURS=PEER compares the benchmarks whose names differ only in those two words. A
command written as LABEL:command has LABEL added to its benchmarks' names, so that two builds
of the same benchmark can be told apart (--pair @old=@new).

OpenBLAS peers are run on one thread unless OPENBLAS_NUM_THREADS says otherwise: its idle
worker threads would otherwise spin beside both sides of every comparison.
"""
import argparse
import json
import os
import shlex
import statistics
import subprocess
import sys


def run_once(command, min_time):
    args = shlex.split(command) + ['--benchmark_format=json',
                                   f'--benchmark_min_time={min_time}']
    env = dict(os.environ)
    env.setdefault('OPENBLAS_NUM_THREADS', '1')
    out = subprocess.run(args, check=True, capture_output=True, text=True, env=env).stdout
    # A list, not a dict: with --benchmark_repetitions every repetition is a sample.
    return [(b['name'], b['real_time'] * {'ns': 1e-9, 'us': 1e-6, 'ms': 1e-3, 's': 1.0}[
        b['time_unit']]) for b in json.loads(out)['benchmarks'] if b.get('run_type') != 'aggregate']


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('commands', nargs='+')
    parser.add_argument('--rounds', type=int, default=5)
    parser.add_argument('--min-time', default='0.1')
    parser.add_argument('--pair', action='append', default=[])
    opts = parser.parse_args()

    times = {}
    for _ in range(opts.rounds):
        for command in opts.commands:
            label = ''
            if ':' in command.split(' ', 1)[0]:
                label, command = command.split(':', 1)
                label = '@' + label
            for name, t in run_once(command, opts.min_time):
                times.setdefault(name + label, []).append(t)

    def fmt(t):
        for unit, scale in (('s', 1.0), ('ms', 1e-3), ('us', 1e-6)):
            if t >= scale:
                return f'{t / scale:.3g} {unit}'
        return f'{t / 1e-9:.3g} ns'

    for name, ts in times.items():
        print(f'{name:60s} median {fmt(statistics.median(ts)):>10s}  '
              f'[{fmt(min(ts))} .. {fmt(max(ts))}]  n={len(ts)}')
    for pair in opts.pair:
        ours, peer = pair.split('=')
        print(f'\nratio {ours} / {peer} (time; per round, then median [min .. max])')
        for name, ts in times.items():
            if ours not in name:
                continue
            other = times.get(name.replace(ours, peer))
            if not other:
                continue
            ratios = sorted(a / b for a, b in zip(ts, other))
            print(f'{name:60s} {statistics.median(ratios):6.2f}  '
                  f'[{ratios[0]:.2f} .. {ratios[-1]:.2f}]')
    return 0


if __name__ == '__main__':
    sys.exit(main())
