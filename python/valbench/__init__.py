"""The valbench run-time's exact conversions: VAL, VALL, VALF, VAL64, Vorn and NumToText, bit for
bit, one value or a whole column at a time.

Texts are bytes, a bytearray or any contiguous byte buffer, or str (encoded as `encoding` says,
ASCII by default); 80-bit values are numpy.longdouble. docs/python.md in the source tree has the
whole reference."""
from valbench._valbench import (
    from_bits,
    num_to_text,
    num_to_text_array,
    to_bits,
    val,
    val64,
    val64_array,
    val_array,
    valf,
    valf_array,
    vall,
    vall_array,
    version,
    vorn,
    vorn_array,
)

__version__ = version()

__all__ = [
    "from_bits",
    "num_to_text",
    "num_to_text_array",
    "to_bits",
    "val",
    "val64",
    "val64_array",
    "val_array",
    "valf",
    "valf_array",
    "vall",
    "vall_array",
    "version",
    "vorn",
    "vorn_array",
]
