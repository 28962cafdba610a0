# Types of the package orvanta, for type checkers and editors.
import builtins
import os
from concurrent.futures import Executor
from typing import (Any, Callable, Generic, Iterable, Iterator, Literal, NamedTuple, Sequence,
                    TypeVar, final, overload)

import numpy
import numpy.typing

__version__: str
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

_T = TypeVar("_T")
_R = TypeVar("_R")
_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]
_Boundary = Literal["atomstand", "hot", "cold", "elcurrent1", "elcurrent2"]
_Math = Literal["correct", "x87"]
_LongDoubles = numpy.ndarray[Any, numpy.dtype[numpy.longdouble]]
_Bools = numpy.ndarray[Any, numpy.dtype[numpy.bool_]]
_Got = TypeVar("_Got")

# A property that gives an array and takes anything array-like (a list
# too): written as a descriptor, since mypy before 1.13 types a property's
# setter as its getter.
class _ArrayProperty(Generic[_Got]):
    @overload
    def __get__(self, obj: None, owner: Any) -> _ArrayProperty[_Got]: ...
    @overload
    def __get__(self, obj: object, owner: Any) -> _Got: ...
    def __set__(self, obj: object, value: numpy.typing.ArrayLike) -> None: ...

class _RealProperty:
    @overload
    def __get__(self, obj: None, owner: Any) -> _RealProperty: ...
    @overload
    def __get__(self, obj: object, owner: Any) -> numpy.longdouble: ...
    def __set__(self, obj: object, value: float | numpy.floating[Any] | numpy.integer[Any]) -> None: ...

class KineticEnergy(NamedTuple):
    total: numpy.longdouble
    group1: numpy.longdouble
    group2: numpy.longdouble
    group3: numpy.longdouble

class FloatingPointError(builtins.FloatingPointError):
    def __init__(self, kind: str, step: int | None, cause: str | None = None) -> None: ...
    @property
    def kind(self) -> str: ...
    @property
    def step(self) -> int | None: ...
    @property
    def cause(self) -> str | None: ...

class ReadBeyondEndError(OSError):
    def __init__(self, strerror: str, filename: str) -> None: ...

@final
class Ensemble:
    def __new__(type, /) -> Ensemble: ...
    def __init__(self) -> None: ...
    positions: _ArrayProperty[_LongDoubles]
    velocities: _ArrayProperty[_LongDoubles]
    present: _ArrayProperty[_Bools]
    parameters: _ArrayProperty[_LongDoubles]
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
        trajectory: _Path | None = None,
        log: _Path | None = None,
        checkpoint: _Path | None = None,
        species: Sequence[str] | None = None,
        forces: bool = False,
        progress: bool = False,
        math: _Math | None = None,
    ) -> int: ...
    @property
    def math(self) -> _Math: ...
    @math.setter
    def math(self, value: _Math) -> None: ...
    def forces(
        self,
        *,
        exp_part: bool = False,
        taoscope: bool = False,
        threads: int | None = None,
        math: _Math | None = None,
    ) -> _LongDoubles: ...
    dt: _RealProperty
    @property
    def time(self) -> numpy.longdouble: ...
    def __eq__(self, other: object) -> bool: ...
    __hash__: None  # type: ignore[assignment]
    def _repr_html_(self) -> str: ...
    def plot(self, ax: Any = None) -> Any: ...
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
    def __init__(
        self,
        step: int | None,
        time: numpy.longdouble | None,
        species: list[str],
        slots: numpy.ndarray[Any, numpy.dtype[numpy.int32]] | None,
        positions: _LongDoubles,
        velocities: _LongDoubles,
        parameters: _LongDoubles | None,
    ) -> None: ...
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
