"""The final kinetic energy of the cloud against its parameter A1, one run per
value, on the cores of this machine or on a Dask cluster.

Needs the module orvanta (Debian package python3-orvanta), NumPy and
matplotlib (python3-matplotlib); --scheduler needs dask.distributed
(python3-distributed)."""

import argparse
import importlib
import pathlib
import sys


def needed(module, package):
    """The module, or the end of the script with the package to install."""
    try:
        return importlib.import_module(module)
    except ModuleNotFoundError as missing:
        sys.exit(f"sweep_energy.py: {missing}; install the Debian package {package} "
                 f"(sudo apt install {package})")


plt = needed("matplotlib.pyplot", "python3-matplotlib")
np = needed("numpy", "python3-numpy")
orvanta = needed("orvanta", "python3-orvanta")


def final_energy(item):
    ensemble, a1, steps = item
    p = ensemble.parameters.copy()
    p[1] = a1  # A1: parameter A of group 1 (slots 1-50)
    ensemble.parameters = p
    ensemble.run(steps, threads=1)
    return ensemble.kinetic_energy()


if __name__ == "__main__":
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("ensemble", nargs="?", help="the ensemble file (default: the sample cloud "
                    "beside this script)",
                    default=pathlib.Path(__file__).resolve().parent / "cloud.ato")
    ap.add_argument("--steps", type=int, default=300)
    ap.add_argument("--points", type=int, default=12)
    ap.add_argument("--scheduler", help="a Dask scheduler's address, tcp://HOST:8786")
    ap.add_argument("--out", default="sweep-energy.png", help="the plot (PNG)")
    args = ap.parse_args()

    cloud = orvanta.load(args.ensemble)
    a1 = np.linspace(0.25, 2.0, args.points)
    items = [(cloud, value, args.steps) for value in a1]
    if args.scheduler:
        from dask.distributed import Client
        with Client(args.scheduler) as client:
            energies = orvanta.sweep(final_energy, items, executor=client.get_executor())
    else:
        energies = orvanta.sweep(final_energy, items)  # a process per usable CPU

    plt.plot(a1, [k.total for k in energies], "o-", color="black", label="total")
    for group, colour in ((1, "limegreen"), (2, "goldenrod"), (3, "red")):
        plt.plot(a1, [k[group] for k in energies], ".--", color=colour, label=f"group {group}")
    plt.xlabel("A1")
    plt.ylabel(f"kinetic energy after {args.steps} steps")
    plt.legend()
    plt.savefig(args.out, dpi=100)
