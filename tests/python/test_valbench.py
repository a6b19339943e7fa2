"""The Python module gives what the run-time gives: the known answers of tests/data (the same
tables the C++ tests read), the array forms against the single calls, bad input, threads."""
import array
import codecs
import ctypes
import mmap
import os
import pathlib
import re
import struct
import threading

import numpy as np
import pytest

import valbench

DATA = pathlib.Path(os.environ.get("VALBENCH_TEST_DATA_DIR",
                                   pathlib.Path(__file__).parent.parent / "data"))


def read_table(name):
    """Rows of a tests/data table: tab-separated, \\t \\0 \\\\ unescaped, comments left out."""
    rows = []
    for line in (DATA / name).read_bytes().split(b"\n"):
        if not line or line.startswith(b"#"):
            continue
        fields, field, i = [], bytearray(), 0
        while i < len(line):
            c = line[i:i + 1]
            if c == b"\t":
                fields.append(bytes(field))
                field = bytearray()
            elif c == b"\\" and i + 1 < len(line):
                i += 1
                nxt = line[i:i + 1]
                field += {b"t": b"\t", b"0": b"\0"}.get(nxt, nxt)
            else:
                field += c
            i += 1
        fields.append(bytes(field))
        rows.append(fields)
    return rows


TEXTS = read_table("texts.tsv")
NUM_TO_TEXT = read_table("num_to_text.tsv")


def pattern(field):
    se, sig = field.split(b" ")
    return int(se, 16), int(sig, 16)


def float32_bits(value):
    return struct.unpack("<I", np.float32(value).tobytes())[0]


def test_the_tables_were_read():
    assert len(TEXTS) > 20 and len(NUM_TO_TEXT) > 10


@pytest.mark.parametrize("row", TEXTS, ids=lambda row: repr(row[0][:20]))
def test_each_conversion_of_a_text_gives_the_tables_answer(row):
    text, val_bits, valf_bits, vall, val64, vorn = row
    value = valbench.val(text)
    assert type(value) is np.longdouble
    assert valbench.to_bits(value) == pattern(val_bits)
    single = valbench.valf(text)
    assert type(single) is np.float32
    assert float32_bits(single) == int(valf_bits, 16)
    assert valbench.vall(text) == int(vall)
    assert valbench.val64(text) == int(val64)
    assert valbench.vorn(text) == int(vorn)
    # The same text as a str: ASCII by default, any other codec as asked.
    as_str = text.decode("latin-1")
    assert valbench.to_bits(valbench.val(as_str, encoding="latin-1")) == pattern(val_bits)
    if text.isascii():
        assert valbench.vall(as_str) == int(vall)
        assert valbench.vorn(as_str) == int(vorn)


def finite(bits):
    return bits[0] & 0x7FFF != 0x7FFF


@pytest.mark.parametrize("row", NUM_TO_TEXT, ids=lambda row: (row[0] + b"/" + row[1]).decode())
def test_num_to_text_writes_the_tables_text(row):
    bits, digits, keep_blank, text = pattern(row[0]), int(row[1]), row[2] == b"1", row[3].decode()
    if digits < 0:
        # The C++ function reads a negative count as 18; from Python it is refused.
        with pytest.raises(ValueError, match="digits must be 1 to 18"):
            valbench.num_to_text(bits, digits, keep_blank)
        digits = 18
    assert valbench.num_to_text(bits, digits, keep_blank) == text
    assert valbench.num_to_text_array([bits], digits, keep_blank) == [text]
    value = valbench.from_bits(bits)
    assert type(value) is np.longdouble
    if finite(bits):
        assert valbench.num_to_text(value, digits, keep_blank=keep_blank) == text
        assert valbench.num_to_text_array(np.array([value]), digits, keep_blank) == [text]
    else:
        # A NaN or an infinity as a value is refused: the run-time's text would read back as a
        # number. Its bit pattern is written as the run-time writes it (above).
        with pytest.raises(ValueError, match="not a finite number"):
            valbench.num_to_text(value, digits, keep_blank)
        with pytest.raises(ValueError, match="element 0 is"):
            valbench.num_to_text_array(np.array([value]), digits, keep_blank)


TEXT_COLUMNS = [row[0] for row in TEXTS]
SINGLES = {
    valbench.val_array: lambda t, **kw: valbench.to_bits(valbench.val(t, **kw)),
    valbench.vall_array: valbench.vall,
    valbench.valf_array: lambda t, **kw: float32_bits(valbench.valf(t, **kw)),
    valbench.val64_array: valbench.val64,
    valbench.vorn_array: valbench.vorn,
}
DTYPES = {valbench.val_array: np.longdouble, valbench.vall_array: np.int32,
          valbench.valf_array: np.float32, valbench.val64_array: np.int64,
          valbench.vorn_array: np.int32}


def comparable(function, array):
    assert array.dtype == DTYPES[function] and array.ndim == 1
    if function is valbench.val_array:
        return [valbench.to_bits(v) for v in array]
    if function is valbench.valf_array:
        return [float32_bits(v) for v in array]
    return [int(v) for v in array]


def reversed_s_array(texts):
    return np.array(texts[::-1], dtype="S")[::-1]


def every_other(texts):
    """A strided "S" array: every other row of a two-column array, the padding between."""
    wide = np.zeros((len(texts), 2), dtype="S%d" % (max(map(len, texts)) + 3))
    wide[:, 0] = texts
    wide[:, 1] = b"99"
    return wide[:, 0]


# Each column form of the same texts, with the codec it needs: every one must give what the
# single calls give, text by text.
COLUMN_FORMS = {
    "list": (lambda texts: list(texts), "ascii"),
    "tuple": (lambda texts: tuple(texts), "ascii"),
    "generator": (lambda texts: (t for t in texts), "ascii"),
    "S array": (lambda texts: np.array(texts, dtype="S"), "ascii"),
    "S array reversed": (reversed_s_array, "ascii"),
    "S array strided": (every_other, "ascii"),
    "O array": (lambda texts: np.array(texts + [b""], dtype=object)[:-1], "ascii"),
    "bytearrays": (lambda texts: [bytearray(t) for t in texts], "ascii"),
    "memoryviews": (lambda texts: [memoryview(t) for t in texts], "ascii"),
    "str latin-1": (lambda texts: [t.decode("latin-1") for t in texts], "latin-1"),
    "U array latin-1": (lambda texts: np.array([t.decode("latin-1") for t in texts]), "latin-1"),
    "U array swapped": (lambda texts: np.array([t.decode("latin-1") for t in texts]).astype(
        np.dtype("U").newbyteorder(">").str[:2] + str(max(map(len, texts)))), "latin-1"),
}


@pytest.mark.parametrize("form", COLUMN_FORMS, ids=str)
def test_the_column_forms_give_what_the_single_calls_give(form):
    make, encoding = COLUMN_FORMS[form]
    texts = TEXT_COLUMNS
    if form == "S array" or form.startswith("S array "):
        # numpy drops an "S" element's trailing zero bytes: so the single call's text is.
        texts = [t.rstrip(b"\0") for t in texts]
    for function, single in SINGLES.items():
        expected = [single(t) for t in texts]
        if encoding != "ascii":
            expected = [single(t.decode("latin-1").rstrip("\0") if "U" in form else
                               t.decode("latin-1"), encoding=encoding) for t in texts]
        assert comparable(function, function(make(texts), encoding=encoding)) == expected, \
            function.__name__


def test_an_ascii_u_array_gives_what_its_bytes_give():
    texts = [t for t in TEXT_COLUMNS if t.isascii() and not t.endswith(b"\0")]
    u_array = np.array([t.decode() for t in texts])
    assert u_array.dtype.kind == "U"
    for function in SINGLES:
        assert comparable(function, function(u_array)) == comparable(function, function(texts))


def test_a_pandas_column_reads_as_its_values():
    pd = pytest.importorskip("pandas")
    texts = [b"12.50", b"-3.25", b"1E33", b"&HFF"]
    expected = [valbench.to_bits(valbench.val(t)) for t in texts]
    for series in [pd.Series(texts), pd.Series([t.decode() for t in texts]),
                   pd.Series([t.decode() for t in texts], dtype="string")]:
        assert [valbench.to_bits(v) for v in valbench.val_array(series)] == expected
        assert [valbench.to_bits(v) for v in valbench.val_array(series.to_numpy())] == expected
    assert valbench.num_to_text_array(pd.Series([1.5, 2.0])) == [" 1.5", " 2"]
    with pytest.raises(ValueError, match="element 1 is nan"):
        valbench.num_to_text_array(pd.Series([1.5, None]))


# Texts in any contiguous byte buffer read as the same bytes do.
BUFFERS = {
    "bytes": lambda b: b,
    "bytearray": bytearray,
    "memoryview": memoryview,
    "memoryview slice": lambda b: memoryview(b + b"9")[:-1],
    "array.array": lambda b: array.array("b", b),
    "numpy uint8": lambda b: np.frombuffer(b, dtype=np.uint8),
    "ctypes char array": lambda b: (ctypes.c_char * len(b)).from_buffer_copy(b),
    "mmap": lambda b: mapped(b),
}


def mapped(data):
    space = mmap.mmap(-1, len(data))
    space.write(data)
    return space


@pytest.mark.parametrize("kind", BUFFERS, ids=str)
def test_a_byte_buffer_reads_as_its_bytes(kind):
    texts = [b"27959", b"-1.5E3", b"&HFF", b"12-3", b"7.25", b"1\x002"]
    for function, single in SINGLES.items():
        one = function.__name__[:-len("_array")]
        convert = getattr(valbench, one)
        expected = [single(t) for t in texts]
        buffers = [BUFFERS[kind](t) for t in texts]
        got = [convert(b) for b in buffers]
        if one == "val":
            got = [valbench.to_bits(v) for v in got]
        elif one == "valf":
            got = [float32_bits(v) for v in got]
        assert got == expected, one
        assert comparable(function, function(buffers)) == expected, one


def test_the_num_to_text_column_reads_each_value_as_the_single_call():
    ramp = np.arange(6, dtype=np.longdouble)
    grid = np.arange(6, dtype=np.longdouble).reshape(3, 2)
    # Each case: the values, and the singles they must match (value by value).
    cases = [
        (ramp[::2], [0, 2, 4]),
        (ramp[::-1], [5, 4, 3, 2, 1, 0]),
        (grid[:, 1], [1, 3, 5]),
        ([0.5, 2**53 + 1], [0.5, 2**53 + 1]),
        ([2**53 + 1, 2**64 - 1, -(2**63) - 1], [2**53 + 1, 2**64 - 1, -(2**63) - 1]),
        ((1, np.float32(0.1), np.int64(-7), np.uint64(2**64 - 1)),
         [1, np.float32(0.1), np.int64(-7), np.uint64(2**64 - 1)]),
        ([(0x400D, 0xDA6E000000000000), (0x7FFF, 0x8000000000000000)],
         [(0x400D, 0xDA6E000000000000), (0x7FFF, 0x8000000000000000)]),
        (np.array([0.1, -2.5], dtype=np.float16), [np.float16(0.1), np.float16(-2.5)]),
        (np.array([2**63 - 1], dtype=np.int64), [2**63 - 1]),
        (np.array([0.5, np.longdouble(2**70), 3], dtype=object), [0.5, np.longdouble(2**70), 3]),
        ((v for v in [1.5, 2]), [1.5, 2]),
    ]
    for values, singles in cases:
        expected = [valbench.num_to_text(v, 18) for v in singles]
        assert valbench.num_to_text_array(values, 18) == expected, values
    assert valbench.num_to_text_array([0.5, 2**53 + 1], 18) == [" .5", " 9007199254740993"]
    assert valbench.num_to_text_array(ramp[::-1])[:2] == [" 5", " 4"]


def test_num_to_text_array_writes_any_numeric_array_exactly():
    values = valbench.val_array([b"27959", b"-.5", b"1E33", b"0.1"])
    assert valbench.num_to_text_array(values) == [valbench.num_to_text(v) for v in values]
    assert valbench.num_to_text_array(values, 18, keep_blank=False)[3] == ".1"
    # float64 and int64 widen exactly: 0.1 as a double is not the 80-bit 0.1.
    assert valbench.num_to_text_array(np.array([0.1]), 18) == [" .100000000000000006"]
    assert valbench.num_to_text_array(np.array([2**63 - 1], dtype=np.int64), 18) == [
        " 9.22337203685477581E+18"]
    assert valbench.num_to_text_array([1.5, 2]) == [" 1.5", " 2"]


def test_bits_round_trip():
    for bits in [(0x400D, 0xDA6E000000000000), (0x8000, 0), (0x0000, 0x261247C8F29357F0),
                 (0xFFFF, 0xC000000000000001)]:
        assert valbench.to_bits(valbench.from_bits(bits)) == bits
    assert valbench.to_bits(27959) == (0x400D, 0xDA6E000000000000)
    assert valbench.to_bits(-(2**64 - 1)) == (0xC03E, 0xFFFFFFFFFFFFFFFF)
    # to_bits shows any value's pattern, a NaN's and an infinity's too.
    assert valbench.to_bits(float("inf")) == (0x7FFF, 0x8000000000000000)
    assert valbench.to_bits(float("-nan")) == (0xFFFF, 0xC000000000000000)


TEXT_FUNCTIONS = [valbench.val, valbench.vall, valbench.valf, valbench.val64, valbench.vorn]
COLUMN_FUNCTIONS = [valbench.val_array, valbench.vall_array, valbench.valf_array,
                    valbench.val64_array, valbench.vorn_array]


def each_text_function(argument, **keywords):
    """One case a function: every single and column form with the same bad argument."""
    return [(lambda f=f: f(argument, **keywords)) for f in TEXT_FUNCTIONS] + [
        (lambda f=f: f([argument], **keywords)) for f in COLUMN_FUNCTIONS]


BAD_INPUT = [
    (lambda: valbench.val(27959), TypeError,
     r"val takes a text \(bytes, str or a contiguous byte buffer\), not int"),
    (lambda: valbench.val(None), TypeError, "not NoneType"),
    (lambda: valbench.val("27959€"), UnicodeEncodeError, "ascii"),
    (lambda: valbench.vall("x", encoding="no-such-codec"), LookupError, "no-such-codec"),
    (lambda: valbench.vall(b"1", encoding="no-such-codec"), LookupError, "no-such-codec"),
    (lambda: valbench.val(memoryview(b"1234")[::2]), TypeError, "memoryview that is not contig"),
    (lambda: valbench.val(array.array("i", [1])), TypeError, "array of items of format 'i'"),
    (lambda: valbench.val(np.zeros((2, 2), dtype=np.uint8)), TypeError,
     "not a numpy.ndarray of 2 dimensions"),
    (lambda: valbench.val_array(b"27959"), TypeError, "for one text use the single form"),
    (lambda: valbench.val_array(memoryview(b"2")), TypeError, "for one text use the single form"),
    (lambda: valbench.val_array(27959), TypeError, "sequence of texts .* not int"),
    (lambda: valbench.val_array([b"1", 2]), TypeError, r"not int \(element 1\)"),
    (lambda: valbench.val_array(["1", "€"]), UnicodeEncodeError, "position 0"),
    (lambda: valbench.val_array(np.array(["1", "2€"])), UnicodeEncodeError, "position 1"),
    (lambda: valbench.val_array(np.zeros((2, 2))), TypeError, "1-dimensional"),
    (lambda: valbench.val_array(np.zeros(2)), TypeError, "not an array of dtype float64"),
    (lambda: valbench.val_array({b"1", b"2"}), TypeError, "a set has none"),
    (lambda: valbench.vall_array(frozenset([b"1"])), TypeError, "a set has none"),
    (lambda: valbench.num_to_text(1.0, 19), ValueError, "digits must be 1 to 18"),
    (lambda: valbench.num_to_text(1.0, -1), ValueError, "digits must be 1 to 18"),
    (lambda: valbench.num_to_text(b"1.5"), TypeError, "to read a text, use val"),
    (lambda: valbench.num_to_text("1.5"), TypeError, "to read a text, use val"),
    (lambda: valbench.num_to_text(True), TypeError, "not bool"),
    (lambda: valbench.num_to_text(2**64), ValueError, "held exactly"),
    (lambda: valbench.num_to_text(-(2**64)), ValueError, "held exactly"),
    (lambda: valbench.num_to_text(float("nan")), ValueError, "nan, not a finite number.*' 0'"),
    (lambda: valbench.num_to_text(float("inf")), ValueError, "inf, not a finite number"),
    (lambda: valbench.num_to_text(np.longdouble("-inf")), ValueError, "-inf, not a finite"),
    (lambda: valbench.num_to_text(np.float32("nan")), ValueError, "nan, not a finite number"),
    (lambda: valbench.num_to_text(np.array([1.0, 2.0])), TypeError, "num_to_text_array"),
    (lambda: valbench.to_bits(np.array([1.0, 2.0])), TypeError, "takes one value$"),
    (lambda: valbench.num_to_text(np.array("1.5")), TypeError, "takes a number"),
    (lambda: valbench.num_to_text(np.bool_(True)), TypeError, "takes a number"),
    (lambda: valbench.num_to_text(np.complex64(1)), TypeError, "takes a number"),
    (lambda: valbench.num_to_text(None), TypeError, "not NoneType"),
    (lambda: valbench.num_to_text((0x10000, 0)), ValueError, "sign_exponent"),
    (lambda: valbench.num_to_text((-1, 0)), ValueError, "sign_exponent"),
    (lambda: valbench.num_to_text((0, 2**64)), ValueError, "significand"),
    (lambda: valbench.num_to_text((0, 1, 2)), TypeError, "bit pattern"),
    (lambda: valbench.from_bits(1.5), TypeError, "tuple"),
    (lambda: valbench.num_to_text_array(["1.5"]), TypeError, r"not str \(element 0\)"),
    (lambda: valbench.num_to_text_array("1.5"), TypeError, "not a text"),
    (lambda: valbench.num_to_text_array([True, 2]), TypeError, r"not bool \(element 0\)"),
    (lambda: valbench.num_to_text_array(np.array([True])), TypeError, "dtype bool"),
    (lambda: valbench.num_to_text_array(np.array(["1.5"])), TypeError, "dtype <U3"),
    (lambda: valbench.num_to_text_array([1.0, float("nan")]), ValueError, "element 1 is nan"),
    (lambda: valbench.num_to_text_array(np.array([1.0, -np.inf])), ValueError,
     "element 1 is -inf"),
    (lambda: valbench.num_to_text_array({1.0}), TypeError, "a set has none"),
    (lambda: valbench.num_to_text_array(1.0), TypeError, "sequence or array of numbers"),
    (lambda: valbench.num_to_text_array(np.ones((2, 2))), TypeError, "1-dimensional"),
    (lambda: valbench.num_to_text_array([1.0], 0.5), TypeError, ""),
    (lambda: valbench.num_to_text_array([1.0], 99), ValueError, "digits must be 1 to 18"),
] + [(call, TypeError, r"encoding is a codec name \(str\), not NoneType")
     for call in each_text_function("1", encoding=None)] + [
    (call, ValueError, "does not write ASCII characters as ASCII bytes")
    for codec in ["utf-16", "utf-32", "utf-8-sig", "cp037"]
    for call in each_text_function("1", encoding=codec)] + [
    (lambda: valbench.val(b"1", encoding=b"ascii"), TypeError, "not bytes"),
    # The single text functions parse their arguments as CPython's own functions do.
    (lambda: valbench.val(), TypeError, r"val\(\) missing required argument 'text' \(pos 1\)"),
    (lambda: valbench.vall(encoding="ascii"), TypeError, r"vall\(\) missing required argument"),
    (lambda: valbench.valf(b"1", "ascii", 3), TypeError,
     r"valf\(\) takes from 1 to 2 positional arguments but 3 were given"),
    (lambda: valbench.val64(b"1", codec="ascii"), TypeError,
     r"val64\(\) got an unexpected keyword argument 'codec'"),
    (lambda: valbench.vorn(b"1", text=b"2"), TypeError,
     r"argument for vorn\(\) given by name \('text'\) and position \(1\)"),
]


@pytest.mark.parametrize("call,error,message", BAD_INPUT)
def test_bad_input_raises_with_a_clear_message(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_the_single_functions_take_their_arguments_by_name_too():
    assert valbench.vall(text=b"12", encoding="latin-1") == 12
    assert valbench.vall("12", encoding="utf-8") == 12
    assert valbench.to_bits(valbench.val(encoding="ascii", text="1E33")) == (0x406C,
                                                                            0xC5371912364CE306)


def test_a_codec_error_in_a_column_names_the_element():
    for texts in [["1", "2", "3€"], np.array(["1", "2", "3€"])]:
        with pytest.raises(UnicodeEncodeError) as raised:
            valbench.val_array(texts)
        assert raised.value.start == 1 and raised.value.object == "3€"
        assert raised.value.__notes__ == ["val_array: in element 2"]


def test_a_list_longer_than_a_window_reads_every_text():
    count = 3 * 65536 + 3  # three windows of the list and a few items past them
    texts = [b"%d.5" % i for i in range(count)]
    assert np.array_equal(valbench.val_array(texts), np.arange(count, dtype=np.longdouble) + 0.5)


def emptying_codec(name):
    """latin-1, but one that empties the list being converted when it meets a "é"."""
    if name != "valbench_test_emptying":
        return None

    def encode(text, errors="strict"):
        if "é" in text:
            EMPTIED.clear()
        return text.encode("latin-1", errors), len(text)

    return codecs.CodecInfo(encode, lambda data, errors="strict": (data.decode("latin-1"),
                                                                    len(data)), name=name)


EMPTIED = []
codecs.register(emptying_codec)


def test_a_list_a_codec_changes_meanwhile_raises():
    EMPTIED[:] = [b"1", "2é", b"3"]
    with pytest.raises(ValueError, match="the sequence changed size during the call"):
        valbench.val_array(EMPTIED, encoding="valbench_test_emptying")


class Failing(Exception):
    pass


def failing_texts(error):
    yield b"1"
    yield b"2"
    raise error


def failing_numbers(error):
    yield 1.5
    yield 2
    raise error


class FailingSequence:
    def __len__(self):
        return 3

    def __getitem__(self, i):
        if i == 1:
            raise Failing("no item 1")
        return b"1"


# The caller's own exception comes out of a column form as it is.
@pytest.mark.parametrize("function", [valbench.val_array, valbench.vorn_array,
                                      valbench.num_to_text_array], ids=lambda f: f.__name__)
@pytest.mark.parametrize("error", [Failing("midway"), KeyboardInterrupt(), MemoryError()],
                         ids=lambda e: type(e).__name__)
def test_the_callers_own_exception_comes_out_as_it_is(function, error):
    if function is valbench.num_to_text_array:
        values = failing_numbers(error)
    else:
        values = failing_texts(error)
    with pytest.raises(type(error)):
        function(values)
    with pytest.raises(Failing, match="no item 1"):
        function(FailingSequence())


def test_calls_from_threads_give_each_thread_its_own_answers():
    rng = np.random.default_rng(27959)
    columns = [[(b"%d.%02d" % (rng.integers(-10**6, 10**6), rng.integers(0, 100)))
                for _ in range(20000)] for _ in range(8)]
    expected = [[valbench.to_bits(valbench.val(t)) for t in column] for column in columns]
    results = [None] * len(columns)
    texts = [None] * len(columns)

    def work(i):
        values = valbench.val_array(columns[i])
        results[i] = [valbench.to_bits(v) for v in values]
        texts[i] = valbench.num_to_text_array(values, 9)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(columns))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == expected
    for column, written in zip(columns, texts):
        assert written[:100] == [valbench.num_to_text(valbench.val(t), 9) for t in column[:100]]


def test_a_list_another_thread_changes_meanwhile_is_read_whole_or_refused():
    # The list's plain texts are read without the GIL: another thread that replaces them
    # meanwhile (freeing the old ones) must find them held, and each window of the list as it was.
    count = 3 * 65536
    texts = [b"%d.5" % i for i in range(count)]
    stop = threading.Event()

    def replace():
        while not stop.is_set():
            texts[:] = [b"%d.25" % i for i in range(1000)]
            texts[:] = [b"%d.5" % i for i in range(count)]

    changer = threading.Thread(target=replace)
    changer.start()
    whole = refused = 0
    try:
        for _ in range(30):
            try:
                values = valbench.val_array(texts)
            except ValueError as error:
                assert "changed size" in str(error)
                refused += 1
                continue
            if len(values) == count:
                assert np.array_equal(values, np.arange(count, dtype=np.longdouble) + 0.5)
            else:
                assert np.array_equal(values, np.arange(1000, dtype=np.longdouble) + 0.25)
            whole += 1
    finally:
        stop.set()
        changer.join()
    assert whole + refused == 30


def test_version_is_the_projects():
    cmake = (pathlib.Path(__file__).parent.parent.parent / "CMakeLists.txt").read_text()
    version = re.search(r"project\(valbench VERSION ([0-9.]+)", cmake).group(1)
    assert valbench.version() == version
    assert valbench.__version__ == version
