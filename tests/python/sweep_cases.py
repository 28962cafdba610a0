"""Functions that the sweep tests send to worker processes, which import
them from here by name."""


def final_energy(case):
    """Runs an ensemble with parameter A1 set; returns its final kinetic energy
    and the ensemble itself."""
    ensemble, a1, steps = case
    p = ensemble.parameters.copy()
    p[1] = a1
    ensemble.parameters = p
    ensemble.run(steps, boundary="hot", threads=1)
    return ensemble.kinetic_energy(), ensemble


def fail_when_zero(case):
    """One step with C1 set to the given value; 0 divides by zero."""
    ensemble, c1 = case
    p = ensemble.parameters.copy()
    p[3] = c1
    ensemble.parameters = p
    ensemble.run(1, threads=1)
    return ensemble.step
