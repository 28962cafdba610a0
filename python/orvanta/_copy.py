"""How pickle and copy rebuild an ensemble: by this function's name, which
every process that has orvanta can import."""

from ._orvanta import Ensemble


def ensemble_from_state(state):
    """The ensemble of the bytes that Ensemble.__reduce__ gave."""
    ensemble = Ensemble()
    ensemble._set_state(state)
    return ensemble
