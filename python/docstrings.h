// The docstrings of orvanta._orvanta. Each function's starts with its
// signature and the "--" line, which Python turns into __text_signature__,
// so that inspect.signature and help() show the real parameters.
#pragma once

namespace orv::python::doc {

// Holds the help texts that module.cpp hands to pybind11 as it registers the module, the Ensemble
// class with its methods and properties, and the module functions load and _set_default_threads.
// Since module.cpp turns pybind11's generated signatures off, the signature lines written here are
// the ones Python shows. The compiler does not compare them with the bindings, so a renamed
// argument or a changed default must be edited in both places. Properties are not called and carry
// prose alone.
inline constexpr const char* Module =
    "Ensembles of Orvanta's core with exact numpy.longdouble arrays.";

// The empty parentheses match NewEnsemble, which refuses every argument with a TypeError that
// points to from_arrays.
inline constexpr const char* EnsembleClass =
    "Ensemble()\n--\n\n"
    "An ensemble of 100 taon slots and its 19 run parameters.\n\n"
    "Ensemble() is a new ensemble: every number zero, no taon present, step 0.\n"
    "orvanta.load(path) reads one from an ensemble file; Ensemble.from_arrays\n"
    "and Ensemble.from_ase build one from arrays or an ase.Atoms.\n\n"
    "Every quantity is in model units: every taon has the mass 1 and time counts in\n"
    "steps of dt. The law, the step and the boundary modes in formulas: docs/law.md.";

inline constexpr const char* Init = "__init__(self, /)\n--\n\nA new, empty ensemble.";
// The binding does accept *args and **kwargs, but only to refuse them with its own message, so the
// signature shows type alone.
inline constexpr const char* New = "__new__(type, /)\n--\n\nA new, empty ensemble.";

// The getter hands out a copy, so changing one taon means assigning a whole table back.
// SetPositions then fills three sets of columns (current, Next, View) from that one table, which
// keeps them equal when the next run starts from the Next arrays.
inline constexpr const char* Positions =
    "(100, 3) numpy.longdouble, row j-1 is slot j (a read-only copy): all 100 slots, the "
    "empty ones included, which move too outside the blockade form; e.positions[e.present] "
    "are the taons'. Assigning stores the "
    "exact values into the current positions and their Next and View copies. Any real "
    "dtype is taken exactly (float64 converts exactly); complex numbers, dates, strings and "
    "None are refused with TypeError.";
// Two sets of columns are filled here, not three as for positions: SetVelocities passes an empty
// View set and the count 2.
inline constexpr const char* Velocities =
    "(100, 3) numpy.longdouble of u(x), u(y), u(z) (a read-only copy). Assigning stores the "
    "exact values into the current velocities and their Next copies; only real numbers.";
inline constexpr const char* Present = "(100,) bool: which slots hold a taon.";
// The order is fixed by position: index 0 is dt, then six values per group, 1 + 3 * 6 = 19. Value
// k (0 for A .. 5 for G) of group g is at 1 + 6 * (g - 1) + k, so C2 is at 1 + 6 + 2 = 9.
inline constexpr const char* Parameters =
    "(19,) numpy.longdouble: dt, A1, B1, C1, D1, F1, G1, A2 .. G2, A3 .. G3 (group 1 is "
    "slots 1-50, group 2 51-75, group 3 76-100); only real numbers. A pair's force takes "
    "the parameters of the partner's group: A scales it, B, C, D, F and G are the lengths "
    "of its five shape terms (docs/law.md).";
// Assigning takes the whole 32-bit range, negative numbers too. A counter set to 2147483647 leaves
// no room: run(1) is then refused, while run(0) still passes.
inline constexpr const char* Step =
    "The step counter: the number of the last step made, -2147483648 .. 2147483647.";

// Assigning goes through MathOf: None keeps the present math, another type is a TypeError and an
// unknown name a ValueError. Assigning is refused while steps are made in another thread; reading
// is not.
inline constexpr const char* Math =
    "The law's math of this ensemble's runs: 'correct' (exp and ln correctly rounded, the\n"
    "same bits on every x86-64 CPU; the default from version 2.0) or 'x87' (the bits of\n"
    "version 1.1). Loading a checkpoint takes the math that made it (a checkpoint of\n"
    "version 1.1: 'x87'); run(math=...) sets it; save_checkpoint() records it.";

// The defaults repeat those of the .def("run") call in module.cpp. Frames follow the step counter,
// not the steps made by this run: from step 3 with every=10, run(20) calls on_frame after steps 10
// and 20 and ends at 23, which the trajectory also gets as its last frame. The counter limit is
// inclusive: from step 2147483640, 7 steps are accepted and 8 are refused before the first.
inline constexpr const char* Run =
    "run(self, /, steps, *, boundary='atomstand', blockade=False, cool=False, "
    "exp_part=False, taoscope=False, threads=None, every=10, on_frame=None, trajectory=None, "
    "log=None, checkpoint=None, species=None, forces=False, progress=False, math=None)\n--\n\n"
    "Makes `steps` steps, bit for bit those of orvanta-run and the window with the same\n"
    "switches, and returns the number made. The run goes on from the step counter and the\n"
    "Next arrays as they stand, with the GIL released.\n\n"
    "steps     0 .. 2147483647; step + steps must not pass 2147483647 (OverflowError before\n"
    "          any step).\n"
    "boundary  the boundary rules applied after each step:\n"
    "          'atomstand'   none, the taons move freely;\n"
    "          'hot'         the hot contact: group 1 (slots 1-50) goes round at x = +-3.3\n"
    "                        (re-enters on the other side) and is reflected at y, z = +-1.3,\n"
    "                        its velocities limited; slots 51-55 are held near x = -1;\n"
    "          'cold'        the cold contact: group 1 is reflected at x = +-3.3 and at\n"
    "                        y, z = +-1.3, its velocities limited; slots 51-55 as 'hot';\n"
    "          'elcurrent1'  ElCurrent(1) =>=>: group 1 goes round at x = +-1.11, is reflected\n"
    "                        at z = +-0.44, slots 1-25 kept within 0.5 above slot 57's y and\n"
    "                        26-50 within 0.5 below slot 67's; slots 50-54 and 60-64 held\n"
    "                        near x = -1;\n"
    "          'elcurrent2'  ElCurrent(2) =><=: as 'elcurrent1' with x = +-1 and z = +-0.4;\n"
    "                        slots 55-60 held near x = -0.3, 65-70 near x = 0.3.\n"
    "blockade  the blockade form of the step: present slots 71-75 move in x only, present\n"
    "          slots 76-80 stand still, absent slots stay where they are (without it,\n"
    "          absent slots move too).\n"
    "cool      velocities shrink by the factor 0.95 in every step.\n"
    "exp_part  the law's exponential part in place of the G shape term (the window's\n"
    "          'Change the part of function' box).\n"
    "taoscope  the Taoscope sign rule: the force of a pair whose slot numbers differ by an\n"
    "          even number changes sign (without it, the Gravoscope, every pair has the\n"
    "          same sign).\n"
    "threads   at most this many worker threads for the law: None is as many as the\n"
    "          step's work pays for, at most one per CPU this process may run on (one in an\n"
    "          item of orvanta.sweep); the thread count never changes a bit.\n"
    "every     on_frame is called after every step whose number is a multiple of every\n"
    "          (1 .. 2147483647).\n"
    "on_frame  None, or a callable called as on_frame(ensemble) with the GIL held; a false\n"
    "          result other than None (False, numpy.False_, 0) stops the run there, an\n"
    "          exception it raises stops the run and goes on to the caller.\n"
    "trajectory  a path: the frames of orvanta-run --trajectory (extended XYZ, 21 digits)\n"
    "          at the start, every `every` steps and the last step, byte for byte.\n"
    "log       a path: the energy log of orvanta-run --log (CSV) at the same steps.\n"
    "checkpoint  a path: the checkpoint of the state after the last step made, written at\n"
    "          the end as orvanta-run --checkpoint writes it (also after an error).\n"
    "species   the trajectory's names of the three groups (default 'G1', 'G2', 'G3').\n"
    "forces    the trajectory has the forces column of orvanta-run --forces.\n"
    "progress  True: a bar on standard error, as orvanta.sweep shows one, with the steps\n"
    "          made and the time taken.\n"
    "          Each file is put in place as in orvanta-run: checked before step 1, a new\n"
    "          file replacing the old by name; one that cannot be written further keeps\n"
    "          its whole frames and its OSError is raised after the run.\n"

    "math      None: the ensemble's own (its .math); 'correct': exp and ln correctly rounded,\n"
    "          the same bits on every x86-64 CPU (the default from version 2.0); 'x87': the\n"
    "          bits of version 1.1, from the CPU's x87 instructions. The ensemble keeps it,\n"
    "          and its checkpoints record it.\n\n"
    "A floating-point error raises orvanta.FloatingPointError (with .step and .kind) and\n"
    "leaves the ensemble at the step before. Ctrl-C, or _thread.interrupt_main(), stops the\n"
    "run after the step in progress and raises KeyboardInterrupt; the ensemble holds the\n"
    "last step made.";

// Because the new file takes over only the name given, other hard links to the old file keep the
// old content; the binding gives a UserWarning when that happens.
inline constexpr const char* Save =
    "save(self, /, path)\n--\n\n"
    "Writes the ensemble file atomically (beside the target, then renamed over it), with the\n"
    "gap bytes of the file loaded. OSError subclasses on failure, nothing changed on disk.";

// Unlike save(), this also passes on the ensemble's math. The checkpoint argument of run() ends in
// the same SaveCheckpoint call, so both ways write the same kind of file.
inline constexpr const char* SaveCheckpoint =
    "save_checkpoint(self, /, path)\n--\n\n"
    "Writes the ensemble as a checkpoint, atomically: the ensemble file's record (6296\n"
    "bytes, which every reader of ensemble files opens) followed by a checksummed block with\n"
    "the Next and View arrays and the step counter, so that load(path).run(n) goes on\n"
    "exactly as this ensemble's run(n) would. OSError subclasses on failure, nothing changed\n"
    "on disk.";

// CopyOf takes the state and the math only. The marks of a going run stay behind, so a copy made
// in an on_frame callback can itself be run there, with a force evaluator of its own.
inline constexpr const char* Copy =
    "copy(self, /)\n--\n\n"
    "A copy with everything a run goes on from: it runs on exactly as the original would.";

// The math given here holds for this one call, whereas run(math=...) stores it in the ensemble.
// The error's step is None because no step is being made.
inline constexpr const char* Forces =
    "forces(self, /, *, exp_part=False, taoscope=False, threads=None, math=None)\n--\n\n"
    "(100, 3) numpy.longdouble: row j-1 is the force on slot j, present or not, from the\n"
    "current positions: the numbers the next step multiplies by dt (with every taon's mass\n"
    "1, also its acceleration), the same bits on any thread count. exp_part and taoscope\n"
    "are the switches of run(), math that of run() (None: the ensemble's); absent slots\n"
    "feel the taons as a step without blockade\n"
    "moves them. A floating-point error raises orvanta.FloatingPointError with .step None\n"
    "and .cause where one can be named. The law in formulas: docs/law.md.";

// Index 0 is the total and index g is group g, so the group numbers serve as indices unchanged.
inline constexpr const char* KineticEnergy =
    "_kinetic_energy(self, /)\n--\n\n"
    "(4,) numpy.longdouble: the kinetic energy in total and of groups 1, 2, 3.";

inline constexpr const char* Repr = "__repr__(self, /)\n--\n\nA short description.";
// The bytes carry the math as well as the state, and go as the single argument to
// orvanta._copy.ensemble_from_state, which rebuilds the object.
inline constexpr const char* Reduce =
    "__reduce__(self, /)\n--\n\nFor pickle and copy: the whole dynamic state as bytes, those of\n"
    "a checkpoint (see save_checkpoint).";
// The bytes are decoded before the ensemble is touched, so a state that cannot be read leaves the
// old one in place.
inline constexpr const char* SetState =
    "_set_state(self, state, /)\n--\n\nTakes the state that __reduce__ gave.";

// A plain ensemble file leaves the math at 'correct'; a checkpoint brings its own. The exception
// types come from RaiseInOutError, which picks them by the kind of the failure and, for access
// denied, by whether the path is a folder.
inline constexpr const char* Load =
    "load(path)\n--\n\n"
    "The ensemble of an ensemble file (.ato), byte for byte; the record's gap bytes are kept\n"
    "for saving. Of a checkpoint (see Ensemble.save_checkpoint), also its Next and View\n"
    "arrays and its step counter, so that a run goes on exactly. FileNotFoundError,\n"
    "PermissionError, IsADirectoryError, orvanta.ReadBeyondEndError (a file shorter than\n"
    "6296 bytes), OSError for a checkpoint whose block is damaged.";

// The value is kept per thread, so the caller must put the returned one back on the same thread.
// It counts only for threads=None: with a default of 1, run(n, threads=4) still asks for 4. In a
// forked child the law gets 1 thread whatever is set.
inline constexpr const char* SetDefaultThreads =
    "_set_default_threads(threads)\n--\n\n"
    "The law's threads of a run with threads=None from now on on this thread: 0 restores\n"
    "as many as the taons need. Returns the one it replaces. orvanta.sweep sets 1 while\n"
    "an item runs.";

}  // namespace orv::python::doc
