# Types of the package orvanta, for type checkers and editors.
import builtins
import os
from concurrent.futures import Executor
from typing import Any, Callable, Iterable, Iterator, Literal, NamedTuple, Sequence, TypeVar

import numpy
import numpy.typing

__version__: str
__all__: list[str]

_T = TypeVar("_T")
_R = TypeVar("_R")
_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]
_Boundary = Literal["atomstand", "hot", "cold", "elcurrent1", "elcurrent2"]
_Math = Literal["correct", "x87"]
_LongDoubles = numpy.ndarray[Any, numpy.dtype[numpy.longdouble]]
_Bools = numpy.ndarray[Any, numpy.dtype[numpy.bool_]]

class KineticEnergy(NamedTuple):
    total: numpy.longdouble
    group1: numpy.longdouble
    group2: numpy.longdouble
    group3: numpy.longdouble

class FloatingPointError(builtins.FloatingPointError):
    def __init__(self, kind: str, step: int) -> None: ...
    @property
    def kind(self) -> str: ...
    @property
    def step(self) -> int: ...

class ReadBeyondEndError(OSError):
    def __init__(self, strerror: str, filename: str) -> None: ...

class Ensemble:
    def __init__(self) -> None: ...
    @property
    def positions(self) -> _LongDoubles: ...
    @positions.setter
    def positions(self, value: numpy.typing.ArrayLike) -> None: ...
    @property
    def velocities(self) -> _LongDoubles: ...
    @velocities.setter
    def velocities(self, value: numpy.typing.ArrayLike) -> None: ...
    @property
    def present(self) -> _Bools: ...
    @present.setter
    def present(self, value: numpy.typing.ArrayLike) -> None: ...
    @property
    def parameters(self) -> _LongDoubles: ...
    @parameters.setter
    def parameters(self, value: numpy.typing.ArrayLike) -> None: ...
    @property
    def step(self) -> int: ...
    @step.setter
    def step(self, value: int) -> None: ...
    def run(
        self,
        steps: int,
        *,
        boundary: _Boundary = "atomstand",
        blockade: bool = False,
        cool: bool = False,
        exp_part: bool = False,
        taoscope: bool = False,
        threads: int | None = None,
        every: int = 10,
        on_frame: Callable[[Ensemble], object] | None = None,
        math: _Math | None = None,
    ) -> int: ...
    @property
    def math(self) -> _Math: ...
    @math.setter
    def math(self, value: _Math) -> None: ...
    def save(self, path: _Path) -> None: ...
    def save_checkpoint(self, path: _Path) -> None: ...
    def copy(self) -> Ensemble: ...
    def kinetic_energy(self) -> KineticEnergy: ...
    def to_ase(self, species: Sequence[str] = ("H", "He", "Li")) -> Any: ...
    @classmethod
    def from_ase(
        cls,
        atoms: Any,
        species: Sequence[str] = ("H", "He", "Li"),
        parameters: numpy.typing.ArrayLike | None = None,
    ) -> Ensemble: ...
    @classmethod
    def from_arrays(
        cls,
        positions: numpy.typing.ArrayLike,
        velocities: numpy.typing.ArrayLike | None = None,
        *,
        groups: numpy.typing.ArrayLike | None = None,
        slots: numpy.typing.ArrayLike | None = None,
        parameters: numpy.typing.ArrayLike | None = None,
    ) -> Ensemble: ...

class TrajectoryFrame:
    step: int | None
    time: numpy.longdouble | None
    species: list[str]
    slots: numpy.ndarray[Any, numpy.dtype[numpy.int32]] | None
    positions: _LongDoubles
    velocities: _LongDoubles
    parameters: _LongDoubles | None
    def to_ensemble(self) -> Ensemble: ...

def load(path: _Path) -> Ensemble: ...
def read_trajectory(path: _Path) -> Iterator[TrajectoryFrame]: ...
def sweep(
    func: Callable[[_T], _R],
    items: Iterable[_T],
    executor: Executor | Any | None = None,
    *,
    workers: int | None = None,
    progress: bool | None = None,
    timeout: float | None = None,
) -> list[_R]: ...
