"""numpy.longdouble values go in and out as their ten bytes: every bit of
the significand, NaN payloads, infinities, denormals and the record's gap
bytes survive the arrays and the file."""

import numpy as np
import pytest

import orvanta
from conftest import bytes_of

RECORD = 6296
X, Y, Z, UX, UY, UZ, PRESENT = 192, 1192, 2192, 3192, 4192, 5192, 6192


def pattern(significand, sign_exponent):
    """Ten x87 bytes: the 64-bit significand, then sign and exponent."""
    return significand.to_bytes(8, "little") + sign_exponent.to_bytes(2, "little")


# Raw patterns, so that no NumPy arithmetic or conversion touches them.
SPECIAL = [
    pattern(0x8000_0000_0000_0001, 0x3FFF),  # 1 + 2**-63: the last bit counts
    pattern(0xAAAA_AAAA_AAAA_AAAB, 0x3FFD),  # 1/3, all 64 bits in use
    pattern(0xC000_0000_DEAD_BEEF, 0x7FFF),  # quiet NaN with a payload
    pattern(0x8000_0000_0000_0001, 0xFFFF),  # signalling NaN, sign set
    pattern(0x8000_0000_0000_0000, 0x7FFF),  # +infinity
    pattern(0x8000_0000_0000_0000, 0xFFFF),  # -infinity
    pattern(0x0000_0000_0000_0001, 0x0000),  # smallest denormal
    pattern(0x0000_0000_0000_0000, 0x8000),  # -0
    pattern(0x1234_5678_9ABC_DEF0, 0x4001),  # unnormal: integer bit clear
]


def record_value(data, offset):
    return data[offset:offset + 10]


def special_cells(count, shift):
    return [SPECIAL[(k + shift) % len(SPECIAL)] for k in range(count)]


def longdoubles(cells, shape):
    """An array of longdoubles made of the ten-byte cells, padding zero."""
    data = b"".join(cell + bytes(6) for cell in cells)
    return np.frombuffer(data, dtype=np.longdouble).reshape(shape)


def test_values_reach_the_file_unchanged(tmp_path):
    e = orvanta.Ensemble()
    position_cells, velocity_cells = special_cells(300, 0), special_cells(300, 4)
    parameter_cells = special_cells(19, 7)
    positions = longdoubles(position_cells, (100, 3))
    velocities = longdoubles(velocity_cells, (100, 3))
    parameters = longdoubles(parameter_cells, (19,))
    e.positions = np.asfortranarray(positions)  # any memory layout is read right
    e.velocities = velocities
    e.parameters = parameters
    e.save(tmp_path / "out.ato")

    data = (tmp_path / "out.ato").read_bytes()
    assert len(data) == RECORD
    for k in range(19):
        assert record_value(data, 10 * k) == parameter_cells[k]
    for j in range(100):
        for c, offset in enumerate((X, Y, Z)):
            assert record_value(data, offset + 10 * j) == position_cells[3 * j + c]
        for c, offset in enumerate((UX, UY, UZ)):
            assert record_value(data, offset + 10 * j) == velocity_cells[3 * j + c]
    # The arrays give the same bytes back.
    assert e.positions.tobytes() == positions.tobytes()
    assert e.velocities.tobytes() == velocities.tobytes()
    assert e.parameters.tobytes() == parameters.tobytes()


def test_a_file_reaches_the_arrays_and_the_next_file_unchanged(tmp_path):
    rng = np.random.default_rng(16)
    data = bytearray(rng.integers(0, 256, RECORD, dtype=np.uint8).tobytes())
    data[PRESENT:PRESENT + 100] = bytes([0, 1, 255, 7] * 25)
    (tmp_path / "in.ato").write_bytes(bytes(data))

    e = orvanta.load(tmp_path / "in.ato")
    for j in (0, 41, 99):
        assert bytes_of(e.positions[j, 1]) == record_value(data, Y + 10 * j)
        assert bytes_of(e.velocities[j, 2]) == record_value(data, UZ + 10 * j)
    assert bytes_of(e.parameters[18]) == record_value(data, 180)
    assert list(e.present[:4]) == [False, True, True, True]

    # Presence assigned anew keeps each byte of a slot that stays present.
    present = e.present.copy()
    present[0], present[1] = True, False
    e.present = present
    e.save(tmp_path / "out.ato")
    out = (tmp_path / "out.ato").read_bytes()
    expected = bytearray(data)
    expected[PRESENT], expected[PRESENT + 1] = 1, 0
    assert out == bytes(expected)


def test_a_new_ensemble_saves_zero_gaps(tmp_path):
    orvanta.Ensemble().save(tmp_path / "empty.ato")
    assert (tmp_path / "empty.ato").read_bytes() == bytes(RECORD)


def test_float64_input_converts_exactly():
    e = orvanta.Ensemble()
    values = np.linspace(-1, 1, 300).reshape(100, 3)
    e.positions = values
    assert np.array_equal(e.positions, values.astype(np.longdouble))
    assert e.positions.dtype == np.longdouble


@pytest.mark.parametrize("name,value,message", [
    ("positions", np.zeros((99, 3)), "positions must have the shape (100, 3), not (99, 3)"),
    ("velocities", np.zeros(300), "velocities must have the shape (100, 3), not (300,)"),
    ("parameters", np.zeros(18), "parameters must have the shape (19,), not (18,)"),
    ("present", np.zeros((100, 1)), "present must have the shape (100,), not (100, 1)"),
])
def test_a_wrong_shape_is_refused_and_changes_nothing(examples, name, value, message):
    e = orvanta.load(examples / "square.ato")
    before = getattr(e, name).tobytes()
    with pytest.raises(ValueError) as error:
        setattr(e, name, value)
    assert str(error.value) == message
    assert getattr(e, name).tobytes() == before


def test_arrays_are_copies_that_cannot_be_changed_in_place(examples):
    e = orvanta.load(examples / "square.ato")
    with pytest.raises(ValueError):
        e.positions[0, 0] = 5
    p = e.positions.copy()
    p[0, 0] = 5
    assert e.positions[0, 0] != 5
    e.positions = p
    assert e.positions[0, 0] == 5


NOT_REAL = [
    ("complex", np.full(19, 1 + 2j), "complex128"),
    ("complex scalar in objects", np.array([0.5] * 18 + [1j], dtype=object), "complex"),
    ("datetime64", np.full(19, np.datetime64("2024-01-01")), "datetime64[D]"),
    ("timedelta64", np.full(19, np.timedelta64(3, "s")), "timedelta64[s]"),
    ("None", [0.5] * 18 + [None], "NoneType"),
    ("strings", ["1.5"] * 19, "<U3"),
    ("bytes", [b"1"] * 19, "|S1"),
]


@pytest.mark.parametrize("case,value,what", NOT_REAL, ids=[c[0] for c in NOT_REAL])
def test_values_that_are_not_real_numbers_are_refused(examples, case, value, what):
    e = orvanta.load(examples / "square.ato")
    before = e.parameters.tobytes()
    with pytest.raises(TypeError) as error:
        e.parameters = value
    assert str(error.value) == f"parameters must hold real numbers, not {what}"
    assert e.parameters.tobytes() == before
    table = np.zeros((100, 3), dtype=object)
    table[7, 1] = np.asarray(value, dtype=object)[-1]
    for name in ("positions", "velocities"):
        with pytest.raises(TypeError, match=f"{name} must hold real numbers"):
            setattr(e, name, table)
    with pytest.raises(TypeError, match="present must hold real numbers"):
        e.present = table[:, 1]


@pytest.mark.parametrize("dtype", [np.bool_, np.int8, np.uint16, np.int32, np.int64, np.uint64,
                                   np.float16, np.float32, np.float64, np.longdouble, object])
def test_every_real_dtype_is_taken_exactly(dtype):
    e = orvanta.Ensemble()
    if dtype is np.bool_:
        values = np.arange(19) % 2 == 1
    elif np.issubdtype(dtype, np.integer):
        info = np.iinfo(dtype)
        # From the least to the greatest: int64 and uint64 need all 64 bits.
        span = int(info.max) - int(info.min)
        values = np.array([int(info.min) + span * k // 18 for k in range(19)], dtype=dtype)
    elif dtype is object:
        values = np.array([2**63 - 1, 0.1, -3] * 6 + [1], dtype=object)
    else:
        values = (np.linspace(-1, 1, 19) / 3).astype(dtype)
    e.parameters = values
    # Every integer by its decimal digits, every float by widening: both exact.
    expected = np.array([np.longdouble(v) if isinstance(v, float) else np.longdouble(str(int(v)))
                         for v in values.tolist()])
    if np.issubdtype(np.dtype(dtype), np.floating):
        expected = values.astype(np.longdouble)
    assert e.parameters.tobytes() == expected.tobytes()
