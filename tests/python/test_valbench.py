"""The Python module gives what the run-time gives: the known answers of tests/data (the same
tables the C++ tests read), the array forms against the single calls, bad input, threads."""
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


@pytest.mark.parametrize("row", NUM_TO_TEXT, ids=lambda row: (row[0] + b"/" + row[1]).decode())
def test_num_to_text_writes_the_tables_text(row):
    bits, digits, keep_blank, text = pattern(row[0]), int(row[1]), row[2] == b"1", row[3].decode()
    if digits < 0:
        # The C++ function reads a negative count as 18; from Python it is refused.
        with pytest.raises(ValueError, match="digits must be 1 to 18"):
            valbench.num_to_text(bits, digits, keep_blank)
        digits = 18
    assert valbench.num_to_text(bits, digits, keep_blank) == text
    value = valbench.from_bits(bits)
    assert type(value) is np.longdouble
    assert valbench.num_to_text(value, digits, keep_blank=keep_blank) == text
    assert valbench.num_to_text_array(np.array([value]), digits, keep_blank) == [text]


def test_the_array_forms_give_what_the_single_calls_give():
    texts = [row[0] for row in TEXTS]
    as_numpy = np.array(texts, dtype="S")  # zero padded, read in its own buffer
    as_str = [t.decode("latin-1") for t in texts]
    singles = {
        valbench.val_array: [valbench.to_bits(valbench.val(t)) for t in texts],
        valbench.vall_array: [valbench.vall(t) for t in texts],
        valbench.valf_array: [float32_bits(valbench.valf(t)) for t in texts],
        valbench.val64_array: [valbench.val64(t) for t in texts],
        valbench.vorn_array: [valbench.vorn(t) for t in texts],
    }
    dtypes = {valbench.val_array: np.longdouble, valbench.vall_array: np.int32,
              valbench.valf_array: np.float32, valbench.val64_array: np.int64,
              valbench.vorn_array: np.int32}

    def comparable(function, array):
        assert array.dtype == dtypes[function] and array.shape == (len(texts),)
        if function is valbench.val_array:
            return [valbench.to_bits(v) for v in array]
        if function is valbench.valf_array:
            return [float32_bits(v) for v in array]
        return [int(v) for v in array]

    for function, expected in singles.items():
        assert comparable(function, function(texts)) == expected, function.__name__
        assert comparable(function, function(tuple(texts))) == expected, function.__name__
        assert comparable(function, function(as_numpy)) == expected, function.__name__
        assert comparable(function, function(as_str, encoding="latin-1")) == expected
    assert valbench.val_array([]).shape == (0,)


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


BAD_INPUT = [
    (lambda: valbench.val(27959), TypeError, "takes a text as bytes or str, not int"),
    (lambda: valbench.val(None), TypeError, "not NoneType"),
    (lambda: valbench.val("27959€"), UnicodeEncodeError, "ascii"),
    (lambda: valbench.vall("x", encoding="no-such-codec"), LookupError, "no-such-codec"),
    (lambda: valbench.val_array(b"27959"), TypeError, "for one text use the single form"),
    (lambda: valbench.val_array(27959), TypeError, "sequence of bytes or str"),
    (lambda: valbench.val_array([b"1", 2]), TypeError, "not int"),
    (lambda: valbench.val_array(["1", "€"]), UnicodeEncodeError, "ascii"),
    (lambda: valbench.val_array(np.zeros((2, 2))), TypeError, "1-dimensional"),
    (lambda: valbench.num_to_text(1.0, 19), ValueError, "digits must be 1 to 18"),
    (lambda: valbench.num_to_text(1.0, -1), ValueError, "digits must be 1 to 18"),
    (lambda: valbench.num_to_text(b"1.5"), TypeError, "to read a text, use val"),
    (lambda: valbench.num_to_text("1.5"), TypeError, "to read a text, use val"),
    (lambda: valbench.num_to_text(True), TypeError, "not bool"),
    (lambda: valbench.num_to_text(2**64), ValueError, "held exactly"),
    (lambda: valbench.num_to_text(np.array([1.0, 2.0])), TypeError, "num_to_text_array"),
    (lambda: valbench.to_bits(np.array([1.0, 2.0])), TypeError, "takes one value$"),
    (lambda: valbench.num_to_text(np.array("1.5")), TypeError, "takes a number"),
    (lambda: valbench.num_to_text(np.bool_(True)), TypeError, "takes a number"),
    (lambda: valbench.num_to_text(None), TypeError, "not NoneType"),
    (lambda: valbench.num_to_text((0x10000, 0)), ValueError, "sign_exponent"),
    (lambda: valbench.num_to_text((0, 2**64)), ValueError, "significand"),
    (lambda: valbench.num_to_text((0, 1, 2)), TypeError, "bit pattern"),
    (lambda: valbench.from_bits(1.5), TypeError, "tuple"),
    (lambda: valbench.num_to_text_array(["1.5"]), TypeError, "not an array of dtype"),
    (lambda: valbench.num_to_text_array(np.ones((2, 2))), TypeError, "1-dimensional"),
    (lambda: valbench.num_to_text_array([1.0], 0.5), TypeError, ""),
    (lambda: valbench.num_to_text_array([1.0], 99), ValueError, "digits must be 1 to 18"),
]


@pytest.mark.parametrize("call,error,message", BAD_INPUT)
def test_bad_input_raises_with_a_clear_message(call, error, message):
    with pytest.raises(error, match=message.replace("(", r"\(")):
        call()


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


def test_version_is_the_projects():
    cmake = (pathlib.Path(__file__).parent.parent.parent / "CMakeLists.txt").read_text()
    assert re.search(r"project\(valbench VERSION ([0-9.]+)", cmake).group(1) == valbench.version()
