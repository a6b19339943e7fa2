# The types of the package valbench, for type checkers (the module itself is compiled), and for
# inspect.signature and help(), which show them: _signatures.py runs this file as Python, so each
# type here is one at run time too. The types allow only what the functions take; where a type
# cannot say it, a comment does. The names of types begin with "_": the module has none of them.
import array
import ctypes
import mmap
from collections.abc import Iterator, Sequence
from typing import TYPE_CHECKING, Any, Final, TypeVar, Union

import numpy as np

__version__: Final[str]

_Item = TypeVar("_Item", bound=np.generic)
# A numpy array of one dimension (arrays of more are refused; numpy's types let any shape pass).
_Column = np.ndarray[tuple[int], np.dtype[_Item]]

if TYPE_CHECKING:
    _ByteArray = array.array[int]
else:  # array.array takes no item type at run time before Python 3.12
    _ByteArray = array.array

# One text: a str, or bytes, a bytearray or any other contiguous buffer of bytes (of the formats
# "B", "b" or "c": an array.array of wider items is refused, though its type allows it).
_Text = Union[str, bytes, bytearray, memoryview, _ByteArray, mmap.mmap, ctypes.Array[ctypes.c_char],
              ctypes.Array[ctypes.c_ubyte], ctypes.Array[ctypes.c_byte], _Column[np.uint8],
              _Column[np.int8]]
# A column of texts: a sequence or an iterator of them, or a numpy "S", "U" or "O" array (a pandas
# Series' values). Not a set (its order is arbitrary), nor one text, though a str's type is a
# sequence of str.
_Texts = Union[Sequence[_Text], Iterator[_Text], _Column[np.bytes_], _Column[np.str_],
               _Column[np.object_]]
# A bit pattern of the 80-bit format: (sign_exponent, significand).
_Bits = tuple[int, int]
# One number: a numpy float or integer, a float, an int within +-(2**64 - 1) (not a bool, though
# its type is an int's), or a bit pattern.
_Number = Union[float, int, np.floating[Any], np.integer[Any], _Bits]
# A column of numbers: a sequence or an iterator of them (not a set), or a numpy array of floats,
# integers or objects.
_Numbers = Union[Sequence[_Number], Iterator[_Number], _Column[np.floating[Any]],
                 _Column[np.integer[Any]], _Column[np.object_]]

def val(text: _Text, encoding: str = "ascii") -> np.longdouble: ...
def vall(text: _Text, encoding: str = "ascii") -> int: ...
def valf(text: _Text, encoding: str = "ascii") -> np.float32: ...
def val64(text: _Text, encoding: str = "ascii") -> int: ...
def vorn(text: _Text, encoding: str = "ascii") -> int: ...
def num_to_text(value: _Number, digits: int = 15, keep_blank: bool = True) -> str: ...
def to_bits(value: _Number) -> _Bits: ...
def from_bits(bits: _Bits) -> np.longdouble: ...
def version() -> str: ...
def val_array(texts: _Texts, encoding: str = "ascii") -> _Column[np.longdouble]: ...
def vall_array(texts: _Texts, encoding: str = "ascii") -> _Column[np.int32]: ...
def valf_array(texts: _Texts, encoding: str = "ascii") -> _Column[np.float32]: ...
def val64_array(texts: _Texts, encoding: str = "ascii") -> _Column[np.int64]: ...
def vorn_array(texts: _Texts, encoding: str = "ascii") -> _Column[np.int32]: ...
def num_to_text_array(values: _Numbers, digits: int = 15, keep_blank: bool = True) -> list[str]: ...
