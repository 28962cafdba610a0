"""Orvanta's ensembles from Python, exact to the last bit.

    import orvanta
    e = orvanta.load("examples/cloud.ato")
    e.positions          # (100, 3) numpy.longdouble, row j-1 is slot j
    e.run(1000, boundary="hot")
    e.kinetic_energy()   # total and per group
    e.save("out.ato")

numpy.longdouble on x86-64 Linux is the 80-bit format of the ensemble file,
and every value goes in and out as its bytes. A run makes the same steps as
orvanta-run and the window, bit for bit.

The arrays hold all 100 slots, the empty ones too: e.positions[e.present]
are the taons'. Every quantity is in model units (every taon has the mass 1,
time counts in steps of dt); the law, the step and the boundary modes in
formulas are in docs/law.md.
"""

from ._orvanta import Ensemble, __version__, load
from ._errors import FloatingPointError, ReadBeyondEndError
from ._energy import KineticEnergy, kinetic_energy as _kinetic_energy
from ._ase import from_arrays as _from_arrays, from_ase as _from_ase, to_ase as _to_ase
from ._extras import dt as _dt, equals as _equals, plot as _plot, repr_html as _repr_html, \
    time as _time
from ._sweep import sweep
from ._trajectory import TrajectoryFrame, read_trajectory

for _public in (FloatingPointError, KineticEnergy, ReadBeyondEndError, TrajectoryFrame, load):
    _public.__module__ = __name__
Ensemble.kinetic_energy = _kinetic_energy
Ensemble.to_ase = _to_ase
Ensemble.from_ase = classmethod(_from_ase)
Ensemble.from_arrays = classmethod(_from_arrays)
Ensemble.dt = _dt
Ensemble.time = _time
Ensemble.__eq__ = _equals
# Equal states compare equal while the ensemble changes, so it has no hash.
Ensemble.__hash__ = None
Ensemble._repr_html_ = _repr_html
Ensemble.plot = _plot

__all__ = [
    "Ensemble",
    "FloatingPointError",
    "KineticEnergy",
    "ReadBeyondEndError",
    "TrajectoryFrame",
    "__version__",
    "load",
    "read_trajectory",
    "sweep",
]
