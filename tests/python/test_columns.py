"""The column forms convert a column a chunk at a time: every length around a chunk's size gives
what the single calls give, whatever holds the column (a list, a tuple, an "O", "S" or "U" array),
whether an array is its own contiguous buffer or a view into another (strided, reversed, offset,
a field of records), and whether a text is ASCII or needs the codec. A list that changes size
while its texts are gathered raises ValueError."""
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest

import valbench
from test_valbench import SINGLES, comparable
from valbench import _valbench

# The module's own chunk sizes, so that these lengths straddle them whatever they are.
OBJECT_CHUNK = _valbench._object_chunk
ARRAY_CHUNK = _valbench._array_chunk
LENGTHS = sorted({0, 1} | {n + d for n in (OBJECT_CHUNK, ARRAY_CHUNK) for d in (-1, 0, 1)} |
                 {2 * OBJECT_CHUNK + 1, 2 * ARRAY_CHUNK + 1})


def texts_of(n):
    """n texts of every width from 1 to 24 bytes and of the kinds the converters meet; every
    seventh ends in a byte beyond ASCII (latin-1's micro sign), which a str column encodes with
    the codec, the others being read as they lie."""
    kinds = [b"%d", b"-%d.5", b"%dE-3", b"&H%X", b"  %d", b"%d.25x", b"0.000%d", b"%d0000000000"]
    texts = []
    for i in range(n):
        text = kinds[i % len(kinds)] % ((i * 7919 + 13) % (10 ** (1 + i % 9)),)
        text = (text * (1 + i % 3))[:24]
        texts.append(text[:23] + b"\xb5" if i % 7 == 3 else text)
    return texts


def forms(texts):
    """The column in each form the functions take: (name, column)."""
    n = len(texts)
    width = max([len(t) for t in texts], default=1)
    strs = [t.decode("latin-1") for t in texts]
    yield "list of bytes", list(texts)
    yield "tuple of bytes", tuple(texts)
    yield "list of str", strs
    yield "O array", np.array(texts + [None], dtype=object)[:n]
    for kind, items in (("S", texts), ("U", strs)):
        dtype = "%s%d" % (kind, width)
        filler = [("9" if kind == "U" else b"9") * width]
        yield kind + " array", np.array(items, dtype=dtype)
        # Views into other arrays' buffers: each element must be read where the view puts it.
        interleaved = np.array(filler * (2 * n), dtype=dtype)
        interleaved[::2] = items
        yield kind + " array, every second element", interleaved[::2]
        yield kind + " array, reversed", np.array(items[::-1], dtype=dtype)[::-1]
        yield kind + " array, offset", np.array(filler * 3 + items + filler * 3,
                                                dtype=dtype)[3:3 + n]
        records = np.zeros(n, dtype=[("n", "i4"), ("t", dtype), ("x", "i2")])
        records["t"] = items
        yield kind + " array, a field of records", records["t"]
    # Elements far wider than their texts: a chunk of them may be narrower.
    yield "U array, wide elements", np.array(strs, dtype="U300")


# A list is copied a window of items at a time: lists around that size.
LIST_WINDOW = _valbench._list_window


@pytest.fixture(params=["alone", "beside another thread"])
def threads(request):
    """The thread the test runs in alone, or with another thread alive beside it: a list is
    read with the GIL kept when no other thread could run meanwhile, and with its items held and
    the GIL released otherwise, and each way must give the same."""
    if request.param == "alone":
        assert threading.active_count() == 1
        yield
        return
    stop = threading.Event()
    other = threading.Thread(target=stop.wait)
    other.start()
    try:
        yield
    finally:
        stop.set()
        other.join()


@pytest.mark.parametrize("length", [LIST_WINDOW - 1, LIST_WINDOW, LIST_WINDOW + 1])
def test_a_list_around_its_window_gives_what_the_single_calls_give(length, threads):
    texts = texts_of(length)
    for name, column in (("list of bytes", texts),
                         ("list of str", [t.decode("latin-1") for t in texts]),
                         ("O array", np.array(texts + [None], dtype=object)[:length])):
        for function, single in SINGLES.items():
            results = function(column, encoding="latin-1")
            assert comparable(function, results) == [single(t) for t in texts], (
                name, function.__name__)


@pytest.mark.parametrize("length", LENGTHS)
def test_every_column_form_gives_what_the_single_calls_give(length):
    texts = texts_of(length)
    expected = {function: [single(t) for t in texts] for function, single in SINGLES.items()}
    for name, column in forms(texts):
        for function in SINGLES:
            results = function(column, encoding="latin-1")
            assert results.shape == (length,), (name, function.__name__)
            assert comparable(function, results) == expected[function], (name, function.__name__)


def test_a_strided_s_array_is_read_element_by_element():
    column = np.array([b"1", b"22", b"333", b"4444"], dtype="S")[::2]
    assert list(valbench.vall_array(column)) == [1, 333]


# A codec is Python code that runs while the module gathers a list's texts (for a str beyond
# ASCII): it can change the list under the module. Each case changes it once, at the codec's
# first such text; the module must raise ValueError. Run in a child interpreter, since a module
# that reads past the list's end may crash.
CHANGES = {
    "shortened to the first chunk": "del texts[CHUNK:]",
    "shortened to one text": "del texts[1:]",
    "lengthened": "texts.extend(str(i) for i in range(CHUNK))",
}


def expect_changed_size(program, calls):
    """Runs `program` in a child interpreter, alone in it (a module that reads a changed column
    may crash), and expects each of its `calls` lines to be a ValueError saying so."""
    child = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True,
                           timeout=120)
    assert child.returncode == 0, child.stderr[-2000:]
    lines = child.stdout.splitlines()
    assert len(lines) == calls, child.stdout
    for line in lines:
        assert "ValueError:" in line and "changed size" in line, line


@pytest.mark.parametrize("change", CHANGES)
def test_a_list_that_changes_size_while_it_is_read_raises_value_error(change):
    program = textwrap.dedent("""
        import codecs
        import valbench
        from valbench import _valbench

        CHUNK = _valbench._object_chunk
        changed = False

        def encode(text, errors="strict"):
            global changed
            if not changed and not text.isascii():
                changed = True
                %s
            return text.encode("utf-8"), len(text)

        codecs.register(lambda name: codecs.CodecInfo(encode, codecs.utf_8_decode, name=name)
                        if name == "valbench_test_change" else None)
        for function in (valbench.val_array, valbench.vall_array, valbench.vorn_array):
            texts = [str(i) + "\u00b5" for i in range(4 * CHUNK)]
            changed = False
            try:
                function(texts, encoding="valbench_test_change")
                print(function.__name__, "no error")
            except ValueError as error:
                print(function.__name__, "ValueError:", error)
        """) % CHANGES[change]
    expect_changed_size(program, 3)


def test_an_o_array_a_codec_resizes_while_it_is_read_raises_value_error():
    # A thread alone in the process reads an "O" array's items where they lie, with the GIL
    # kept: a codec that resizes the array (moving its items) must not leave it reading the old
    # place. Run in a child interpreter, alone in it, since a module that does may crash.
    program = textwrap.dedent("""
        import codecs
        import numpy as np
        import valbench
        from valbench import _valbench

        CHUNK = _valbench._object_chunk
        texts = None

        def encode(text, errors="strict"):
            if len(texts) > 1 and not text.isascii():
                texts.resize(1, refcheck=False)
            return text.encode("utf-8"), len(text)

        codecs.register(lambda name: codecs.CodecInfo(encode, codecs.utf_8_decode, name=name)
                        if name == "valbench_test_resize" else None)
        for function in (valbench.val_array, valbench.vall_array):
            texts = np.array([str(i) + ("\u00b5" if i == CHUNK else "") for i in range(4 * CHUNK)],
                             dtype=object)
            try:
                function(texts, encoding="valbench_test_resize")
                print(function.__name__, "no error")
            except ValueError as error:
                print(function.__name__, "ValueError:", error)
        """)
    expect_changed_size(program, 2)


# The column forms hold each text of a list while they convert it: every one must be let go
# after, once, whether the call ends well or raises midway (a text the codec refuses, an object
# that is no text), in any window of the list.
def held_texts(count):
    return [("%d.5" % i).encode() if i % 2 else "%d.25" % i for i in range(count)]


# Each failure: how it changes the column, and what the error says of the element.
FAILURES = {
    "no failure": (lambda texts: None, None),
    "an object that is no text in the second window": (
        lambda texts: texts.__setitem__(LIST_WINDOW + 5, 7),
        "not int (element %d)" % (LIST_WINDOW + 5)),
    "a text the codec refuses in the last item": (
        lambda texts: texts.__setitem__(-1, "1€"), "in element %d" % (2 * LIST_WINDOW + 2)),
}


@pytest.mark.parametrize("failure", FAILURES)
@pytest.mark.parametrize("holder", [list, tuple, iter,
                                    lambda texts: np.array(texts, dtype=object)],
                         ids=["list", "tuple", "iterator", "O array"])
def test_a_column_form_lets_go_of_each_text_it_held(holder, failure, threads):
    texts = held_texts(2 * LIST_WINDOW + 3)
    change, says = FAILURES[failure]
    change(texts)
    watched = [0, 1, LIST_WINDOW - 1, LIST_WINDOW, LIST_WINDOW + 1, 2 * LIST_WINDOW, -1]
    before = [sys.getrefcount(texts[i]) for i in watched]
    column = holder(texts)
    for function in SINGLES:
        try:
            function(column)
            assert says is None
        except (TypeError, UnicodeEncodeError) as error:
            assert says is not None and says in str(error) + str(getattr(error, "__notes__", ""))
        if holder is iter:
            column = iter(texts)
    del column
    assert [sys.getrefcount(texts[i]) for i in watched] == before


# A "U" array is narrowed a few characters at a time: every element width, and a character
# beyond ASCII at each place of an element (the last few places read twice), must come out as
# the single calls read the element's str. Characters whose low byte is a zero or a digit must
# not pass for padding or for that digit.
WIDTHS = range(1, 20)


@pytest.mark.parametrize("width", WIDTHS)
def test_a_u_array_of_each_width_gives_what_the_single_calls_give(width):
    texts = ["", "7", "-1.5E3", "12\x003", " 42", "&H7F", "0.000123456789012345678"]
    texts = [t[:width] for t in texts] + ["9" * width, "1" + "0" * (width - 1)]
    column = np.array(texts, dtype="U%d" % width)
    for function, single in SINGLES.items():
        assert comparable(function, function(column)) == [single(t) for t in texts], (
            function.__name__)


@pytest.mark.parametrize("width", WIDTHS)
def test_a_u_element_beyond_ascii_at_any_place_goes_to_the_codec(width):
    for place in range(width):
        for beyond in ("\u00b5", "\u0100", "\u0131", "\U0001f600"):
            text = "1" * place + beyond + "2" * (width - place - 1)
            column = np.array(["3", text, "4"], dtype="U%d" % width)
            with pytest.raises(UnicodeEncodeError) as raised:
                valbench.val_array(column)
            assert (raised.value.start, raised.value.object) == (place, text)
            expected = [valbench.to_bits(valbench.val(t, encoding="utf-8"))
                        for t in ("3", text, "4")]
            assert comparable(valbench.val_array,
                              valbench.val_array(column, encoding="utf-8")) == expected


def busy_columns():
    """Columns of 10 chunks whose texts need no GIL to read: a "U" array's ASCII elements, and
    numpy.bytes_ (what list() of an "S" array holds), a bytes that holds its bytes as bytes does."""
    s_array = np.array([b"%d.25" % i for i in range(10 * ARRAY_CHUNK)])
    assert s_array.dtype.itemsize * ARRAY_CHUNK <= 256 * 1024 and ARRAY_CHUNK == OBJECT_CHUNK
    yield "U array", s_array.astype("U")
    yield "list of numpy.bytes_", list(s_array)
    yield "tuple of numpy.bytes_", tuple(s_array)


@pytest.mark.parametrize("name, column", list(busy_columns()),
                         ids=[name for name, _ in busy_columns()])
def test_a_column_beside_a_busy_thread_takes_the_gil_back_rarely(name, column):
    """Beside a thread that runs Python code, each taking back of the GIL waits for that thread's
    switch interval: a conversion that took it back at every chunk waited an interval a chunk
    (here 10 x 0.2 s, 2 s at least however fast the machine is, against 25 ms alone for
    2,000,000 texts), where giving it up once for the column (a list: once a window of 32,768
    items) costs an interval or two and the conversion's few milliseconds."""
    chunks, interval = 10, 0.2
    stop = threading.Event()

    def spin():
        while not stop.is_set():
            pass

    before = sys.getswitchinterval()
    sys.setswitchinterval(interval)
    spinner = threading.Thread(target=spin)
    spinner.start()
    try:
        began = time.perf_counter()
        results = valbench.val_array(column)
        took = time.perf_counter() - began
    finally:
        stop.set()
        spinner.join()
        sys.setswitchinterval(before)
    assert results[-1] == 10 * ARRAY_CHUNK - 0.75
    assert took < chunks / 2 * interval, name


# num_to_text_array writes a chunk of values at a time, then makes their str: lengths around it.
TEXT_CHUNK = _valbench._text_chunk


@pytest.mark.parametrize("length", [0, 1, TEXT_CHUNK - 1, TEXT_CHUNK, TEXT_CHUNK + 1,
                                    2 * TEXT_CHUNK + 1])
def test_num_to_text_array_around_its_chunk_gives_what_the_single_calls_give(length):
    # Values of every text width the run-time writes, a different one at each place.
    values = [(-1) ** i * 10.0 ** ((i * 37) % 600 - 300) * (1 + i % 9 / 7) for i in range(length)]
    for digits, keep_blank in ((15, True), (7, False), (0, True)):
        texts = valbench.num_to_text_array(np.array(values), digits, keep_blank)
        assert texts == [valbench.num_to_text(v, digits, keep_blank) for v in values]
        assert all(type(text) is str and text.isascii() for text in texts)
