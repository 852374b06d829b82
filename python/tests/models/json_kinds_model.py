"""The model of the library's JSON reader (see sources_model.py): the JSON
`type` names of the kinds above today's three and the keys each
takes:

    lowshelf, highshelf     freq_hz (midpoint), gain_db, and at most one of
                            q and slope (the cookbook's S); Q 0.7071 when
                            neither is given
    notch, bandpass, allpass    freq_hz, q (both required)
    lowpass1, highpass1     freq_hz
    lowshelf1, highshelf1   freq_hz (midpoint), gain_db
"""

from peq.settings import (AllPass, BandPass, HighPass1, HighShelf, HighShelf1, LowPass1, LowShelf,
                       LowShelf1, Notch)

_CLASSES = {cls.kind: cls for cls in (LowShelf, HighShelf, Notch, BandPass, AllPass, LowPass1,
                                      HighPass1, LowShelf1, HighShelf1)}
# Type names as written (lower case, without '-', '_' and spaces) to kinds.
TYPES = {name: name for name in _CLASSES}
TYPES.update({"ls": "lowshelf", "hs": "highshelf"})
KEYS = {
    "lowshelf": ("type", "freq_hz", "gain_db", "q", "slope", "enabled"),
    "highshelf": ("type", "freq_hz", "gain_db", "q", "slope", "enabled"),
    "notch": ("type", "freq_hz", "q", "enabled"),
    "bandpass": ("type", "freq_hz", "q", "enabled"),
    "allpass": ("type", "freq_hz", "q", "enabled"),
    "lowpass1": ("type", "freq_hz", "enabled"),
    "highpass1": ("type", "freq_hz", "enabled"),
    "lowshelf1": ("type", "freq_hz", "gain_db", "enabled"),
    "highshelf1": ("type", "freq_hz", "gain_db", "enabled"),
}
SUPPORTED_TEXT = "peaking, lowpass, highpass, " + ", ".join(_CLASSES)


def band_of(kind, obj, freq_hz, number, fail, source):
    """The band of a JSON object of one of these kinds. number(key) reads a
    number of the object; fail(message) raises the object's error."""
    cls = _CLASSES[kind]
    if "gain_db" in KEYS[kind] and "gain_db" not in obj:
        fail("has no gain_db")
    if kind in ("lowshelf", "highshelf"):
        if "q" in obj and "slope" in obj:
            fail("takes at most one of q and slope")
        width = {key: number(key) for key in ("q", "slope") if key in obj}
        return cls(freq_hz, number("gain_db"), source=source, **width)
    if "q" in KEYS[kind]:
        if "q" not in obj:
            fail("has no q")
        return cls(freq_hz, number("q"), source=source)
    if "gain_db" in KEYS[kind]:
        return cls(freq_hz, number("gain_db"), source=source)
    return cls(freq_hz, source=source)
