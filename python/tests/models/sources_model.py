"""The model of the library's settings readers (peq_read_settings,
peq_document_notes): the command line's readers before they read through
the library, kept for the differential test (test_format_library.py).

Reading settings from files: the JSON schema and the filter-list text form.

Both readers return a Source: the values the file gives (None where it gives
none) and, for every band, the line it came from, so that errors found later
can point at it.

Filter lists are the text form that room- and headphone-measurement programs
export and equaliser programs import, one filter per line:

    Preamp: -3.5 dB
    Filter 1: ON PK Fc 120 Hz Gain -4.2 dB Q 2.10
    Filter 2: ON PK Fc 3000 Hz Gain 2.0 dB BW Oct 1.0
    Filter 3: ON HP Fc 25 Hz                    (Q 0.7071 when absent)
    Filter 4: ON LPQ Fc 16000 Hz Q 0.9
    Filter 5: OFF PK Fc 50 Hz Gain 3.0 dB Q 1.0   (skipped)

Every line that is neither a Filter nor a Preamp line (the header lines such
programs write, a program and version line, a bare date, notes) is skipped
and listed in Source.skipped, as are OFF filters and those of type "None"
(an unused filter); blank lines and '#' comments are skipped silently. A line that starts as a
filter or a Preamp line and is malformed is refused. Frequencies may be given
in kHz, and numbers with a decimal comma where the line has no decimal point.

Files are read as UTF-8 (with or without a byte order mark), UTF-16 with its
mark, or else Windows-1252. The JSON reader takes the settings file and the
document that `peq design --json` writes (its "settings" part).

Every error is one line: what is wrong, with the line number and the line's
text, so that a refusal reads as one message.
"""

import bisect
import json
import math
import re

from peq.errors import PeqError
from peq.settings import DEFAULT_Q, MAX_BANDS, HighPass, LowPass, Peaking, level_rule_name
from peq.sources import InputError

from . import filter_codes_model as filter_codes
from . import json_kinds_model as json_kinds

# Nesting deeper than any settings file needs is refused before parsing.
MAX_JSON_DEPTH = 32


class Source:
    def __init__(self, kind):
        self.kind = kind            # "json" or "filter list"
        self.rate = None
        self.level_rule = None
        self.gain_db = None
        self.bands = []
        self.lines = {}             # band source ("line 7") -> text of that line
        self.skipped = []           # numbers of the lines skipped as not filters
        self.encoding = None        # how the file's bytes were read

    def notes(self):
        """Lines for the summary about what the reader left out or assumed."""
        out = []
        if self.skipped:
            shown = ", ".join(str(n) for n in self.skipped[:8])
            more = " and %d more" % (len(self.skipped) - 8) if len(self.skipped) > 8 else ""
            out.append("input: %d line%s that %s not an ON filter or a Preamp line skipped (line%s %s%s)"
                       % (len(self.skipped), "" if len(self.skipped) == 1 else "s",
                          "is" if len(self.skipped) == 1 else "are",
                          "" if len(self.skipped) == 1 else "s", shown, more))
        if self.encoding == "windows-1252":
            out.append("input: not UTF-8 or UTF-16, read as Windows-1252")
        return out


def quoted_line(text):
    """A line of the file for a one-line message: stripped, its control
    characters escaped."""
    return repr(text.strip()[:200])


def _fail(line_no, message, text):
    raise InputError("line %d: %s: %s" % (line_no, message, quoted_line(text)))


SUPPORTED = filter_codes.SUPPORTED_TEXT
UNSUPPORTED_KINDS = {
    "LSQ": "low shelf", "HSQ": "high shelf", "BPQ": "band-pass",
    "IIR": "custom IIR filter", "MODAL": "modal filter",
}
_FILTER = re.compile(r"^filter\s*(\d*)\s*:\s*(.*)$", re.IGNORECASE)
_PREAMP = re.compile(r"^preamp\s*:\s*(.*)$", re.IGNORECASE)


_DECIMAL_COMMA = re.compile(r"^[+-]?\d+,\d+$")


def _number(token, what, line_no, text, comma=False):
    if comma and _DECIMAL_COMMA.match(token):
        token = token.replace(",", ".")
    try:
        value = float(token)
    except (TypeError, ValueError):
        _fail(line_no, "%s: %r is not a number" % (what, token), text)
    if not math.isfinite(value):
        _fail(line_no, "%s: %r is not a finite number" % (what, token), text)
    return value


def _uses_decimal_comma(tokens, line_no, text):
    """True when the line's numbers are written with a decimal comma; a line
    mixing both marks is refused as ambiguous."""
    comma = any(_DECIMAL_COMMA.match(t) for t in tokens)
    if comma and any(re.match(r"^[+-]?\d*\.\d+", t) for t in tokens):
        _fail(line_no, "numbers with both a decimal comma and a decimal point", text)
    return comma


def _filter_params(tokens, line_no, text):
    """Fc, Gain, Q and BW Oct from the tokens after the filter type."""
    comma = _uses_decimal_comma(tokens, line_no, text)
    params = {}
    i = 0
    while i < len(tokens):
        key = tokens[i].lower()
        if key in ("fc", "gain", "q"):
            if i + 1 >= len(tokens):
                _fail(line_no, "%s without a value" % tokens[i], text)
            name = {"fc": "Fc", "gain": "Gain", "q": "Q"}[key]
            if name in params:
                _fail(line_no, "%s given twice" % name, text)
            params[name] = _number(tokens[i + 1], name, line_no, text, comma)
            i += 2
            unit = tokens[i].lower() if i < len(tokens) else None
            if name == "Fc" and unit == "khz":
                params[name] = params[name] * 1000.0
                i += 1
            elif unit == {"Fc": "hz", "Gain": "db"}.get(name):
                i += 1
        elif key == "bw":
            if i + 2 >= len(tokens) or tokens[i + 1].lower() != "oct":
                _fail(line_no, "bandwidth must be given as 'BW Oct <octaves>'", text)
            if "BW Oct" in params:
                _fail(line_no, "BW Oct given twice", text)
            params["BW Oct"] = _number(tokens[i + 2], "BW Oct", line_no, text, comma)
            i += 3
        else:
            _fail(line_no, "unexpected %r" % tokens[i], text)
    return params


def _filter_band(body, line_no, text):
    tokens = body.split()
    if not tokens:
        _fail(line_no, "filter without ON/OFF and type", text)
    state = tokens[0].upper()
    if state not in ("ON", "OFF"):
        _fail(line_no, "expected ON or OFF, not %r" % tokens[0], text)
    if state == "OFF":
        return None
    if len(tokens) < 2:
        _fail(line_no, "filter without a type; supported: %s" % SUPPORTED, text)
    kind = tokens[1].upper()
    if kind == "NONE":
        return None
    if kind in UNSUPPORTED_KINDS:
        _fail(line_no, "%s (%s) is not supported; supported: %s"
              % (UNSUPPORTED_KINDS[kind], tokens[1], SUPPORTED), text)
    if kind in filter_codes.CODES:
        return filter_codes.read_filter(
            kind, tokens[2:], "line %d" % line_no, lambda message: _fail(line_no, message, text),
            lambda words: _filter_params(words, line_no, text))
    if kind not in ("PK", "LP", "HP", "LPQ", "HPQ"):
        _fail(line_no, "unknown filter type %r; supported: %s" % (tokens[1], SUPPORTED), text)
    params = _filter_params(tokens[2:], line_no, text)
    if "Fc" not in params:
        _fail(line_no, "%s filter without Fc" % kind, text)
    source = "line %d" % line_no
    if kind == "PK":
        if "Gain" not in params:
            _fail(line_no, "PK filter without Gain", text)
        widths = [k for k in ("Q", "BW Oct") if k in params]
        if len(widths) != 1:
            _fail(line_no, "PK filter needs exactly one of Q and BW Oct", text)
        if "Q" in params:
            return Peaking(params["Fc"], params["Gain"], q=params["Q"], source=source)
        return Peaking(params["Fc"], params["Gain"], bw_oct=params["BW Oct"], source=source)
    for extra in ("Gain", "BW Oct"):
        if extra in params:
            _fail(line_no, "%s filter takes no %s" % (kind, extra), text)
    if kind in ("LPQ", "HPQ") and "Q" not in params:
        _fail(line_no, "%s filter without Q" % kind, text)
    cls = LowPass if kind.startswith("LP") else HighPass
    return cls(params["Fc"], params.get("Q", DEFAULT_Q), source=source)


def parse_filter_list(text):
    src = Source("filter list")
    seen_filter = False
    for line_no, line in enumerate(text.splitlines(), start=1):
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        m = _FILTER.match(stripped)
        if m:
            seen_filter = True
            band = _filter_band(m.group(2), line_no, line)
            if band is not None:
                src.bands.append(band)
                src.lines[band.source] = line.strip()
            else:
                src.skipped.append(line_no)  # OFF and None filters are listed
            continue
        m = _PREAMP.match(stripped)
        if m:
            seen_filter = True
            tokens = m.group(1).split()
            if not tokens or len(tokens) > 2 or (len(tokens) == 2 and tokens[1].lower() != "db"):
                _fail(line_no, "expected 'Preamp: <gain> dB'", line)
            if src.gain_db is not None:
                _fail(line_no, "a second Preamp line", line)
            src.gain_db = _number(tokens[0], "Preamp", line_no, line,
                                  _uses_decimal_comma(tokens, line_no, line))
            continue
        src.skipped.append(line_no)
    if not seen_filter:
        raise InputError("no filter line (expected lines such as 'Filter 1: ON PK Fc 120 Hz "
                         "Gain -4.2 dB Q 2.1' or 'Preamp: -3.5 dB')")
    return src


# -- JSON ----------------------------------------------------------------

JSON_TYPES = {"peaking": "peaking", "pk": "peaking", "lowpass": "lowpass", "lp": "lowpass",
              "highpass": "highpass", "hp": "highpass", **json_kinds.TYPES}
JSON_UNSUPPORTED = {}
_TOP_KEYS = ("rate", "level_rule", "gain_db", "bands")
# bandwidth_hz_used: the width the library was given, which the JSON that
# --json writes lists beside the width as set; read back, it is ignored.
_BAND_KEYS = {"peaking": ("type", "freq_hz", "gain_db", "bw_hz", "q", "bw_oct", "enabled",
                          "bandwidth_hz_used"),
              "lowpass": ("type", "freq_hz", "q", "enabled"),
              "highpass": ("type", "freq_hz", "q", "enabled"), **json_kinds.KEYS}


class _Object(dict):
    """A JSON object that knows the line of its '{' and of each key."""
    line = 1
    key_lines = None


# Strings and the structural characters, for the scan of a parsed file.
_JSON_TOKEN = re.compile(r'"(?:[^"\\]|\\.)*"|[{}\[\]:]')


class _LineMap:
    """Line numbers of offsets into a text, by bisection on its line starts."""

    def __init__(self, text):
        self.starts = [0] + [m.end() for m in re.finditer("\n", text)]

    def line(self, offset):
        return bisect.bisect_right(self.starts, offset)


def _scan_objects(text, lines):
    """(line of '{', [(key, line)]) of every object, in the order the objects
    close (the order json calls its object hook in); refuses nesting deeper
    than MAX_JSON_DEPTH. One pass over the text."""
    closed = []
    stack = []            # an object's [line, keys], or None for a list
    last_string = None
    for m in _JSON_TOKEN.finditer(text):
        c = text[m.start()]
        if c == '"':
            last_string = m
        elif c == ":":
            if stack and stack[-1] is not None and last_string is not None:
                stack[-1][1].append((last_string, lines.line(last_string.start())))
            last_string = None
        elif c in "{[":
            stack.append([lines.line(m.start()), []] if c == "{" else None)
            if len(stack) > MAX_JSON_DEPTH:
                raise InputError("line %d: JSON nested deeper than %d levels"
                                 % (lines.line(m.start()), MAX_JSON_DEPTH))
        elif stack:
            entry = stack.pop()
            if entry is not None:
                closed.append(entry)
    return closed


def _parse_int(token):
    # Integers too long for a double's range (or for int()'s digit limit)
    # become floats, infinite when too large, and are refused as such.
    return int(token) if len(token) <= 18 else float(token)


def _located_loads(text, line_text):
    """The standard parser, its objects given their lines from one scan of
    the text; a key given twice is refused."""
    lines = _LineMap(text)
    closed = _scan_objects(text, lines)
    count = [0]

    def hook(pairs):
        line, keys = closed[count[0]] if count[0] < len(closed) else (1, [])
        count[0] += 1
        obj = _Object()
        obj.line = line
        obj.key_lines = {}
        for k, (key, value) in enumerate(pairs):
            key_line = keys[k][1] if k < len(keys) else line
            if key in obj:
                raise InputError("line %d: key %r given twice: %s"
                                 % (key_line, key, quoted_line(line_text(key_line))))
            obj[key] = value
            obj.key_lines[key] = key_line
        return obj

    return json.loads(text, object_pairs_hook=hook, parse_int=_parse_int)


def parse_json(text):
    lines = text.splitlines()

    def line_text(n):
        return lines[n - 1].strip() if 0 < n <= len(lines) else ""

    def fail(n, message):
        raise InputError("line %d: %s: %s" % (n, message, quoted_line(line_text(n))))

    try:
        doc = _located_loads(text, line_text)
    except json.JSONDecodeError as e:
        fail(e.lineno, "JSON error: %s (column %d)" % (e.msg, e.colno))
    except RecursionError:
        raise InputError("JSON nested too deeply") from None
    if not isinstance(doc, _Object):
        fail(1, "the file must hold one JSON object with 'bands'")
    if "settings" in doc and "result" in doc:
        # The document `peq design --json` writes: its settings part.
        doc = doc["settings"]
        if not isinstance(doc, _Object):
            fail(1, "'settings' must be an object")
        # Written beside level_rule as the library's number for it.
        doc.pop("rescale_mode", None)

    def key_line(obj, key):
        return obj.key_lines.get(key, obj.line)

    def number(obj, key, where):
        value = obj[key]
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            fail(key_line(obj, key), "%s%s must be a number, not %s" % (where, key, short(value)))
        if not math.isfinite(value):
            fail(key_line(obj, key), "%s%s is %r: it must be a finite number" % (where, key, value))
        return value

    def short(value):
        text = json.dumps(value)
        return text if len(text) <= 60 else text[:57] + "..."

    for key in doc:
        if key not in _TOP_KEYS:
            fail(key_line(doc, key), "unknown key %r; the keys are %s" % (key, ", ".join(_TOP_KEYS)))
    src = Source("json")
    if "rate" in doc:
        src.rate = number(doc, "rate", "")
        if src.rate == int(src.rate):
            src.rate = int(src.rate)
    if "gain_db" in doc:
        src.gain_db = number(doc, "gain_db", "")
    if "level_rule" in doc:
        try:
            src.level_rule = level_rule_name(doc["level_rule"])
        except PeqError as e:
            fail(key_line(doc, "level_rule"), str(e))
    if "bands" not in doc:
        fail(doc.line, "no 'bands' list")
    bands = doc["bands"]
    if not isinstance(bands, list):
        fail(key_line(doc, "bands"), "'bands' must be a list of band objects")
    if len(bands) > 4 * MAX_BANDS:
        fail(key_line(doc, "bands"), "%d bands: the library designs at most %d"
             % (len(bands), MAX_BANDS))
    for k, b in enumerate(bands):
        where = "bands[%d]." % k
        if not isinstance(b, _Object):
            fail(key_line(doc, "bands"), "bands[%d] must be an object, not %s" % (k, short(b)))
        if "type" not in b:
            fail(b.line, "bands[%d] has no 'type' (%s)" % (k, json_kinds.SUPPORTED_TEXT))
        kind_name = str(b["type"])[:40].lower().replace("-", "").replace("_", "").replace(" ", "")
        if kind_name in JSON_UNSUPPORTED:
            fail(key_line(b, "type"), "bands[%d]: %s (%s) is not supported; supported: %s"
                 % (k, JSON_UNSUPPORTED[kind_name], b["type"], json_kinds.SUPPORTED_TEXT))
        if kind_name not in JSON_TYPES:
            fail(key_line(b, "type"), "bands[%d]: unknown type %s; supported: %s"
                 % (k, short(b["type"]), json_kinds.SUPPORTED_TEXT))
        kind = JSON_TYPES[kind_name]
        for key in b:
            if key not in _BAND_KEYS[kind]:
                fail(key_line(b, key), "bands[%d]: unknown key %r for a %s band; the keys are %s"
                     % (k, key, kind, ", ".join(_BAND_KEYS[kind])))
        if "enabled" in b and not isinstance(b["enabled"], bool):
            fail(key_line(b, "enabled"), "%senabled must be true or false" % where)
        if b.get("enabled", True) is False:
            continue
        if "freq_hz" not in b:
            fail(b.line, "bands[%d] has no freq_hz" % k)
        freq = number(b, "freq_hz", where)
        source = "line %d" % b.line
        if kind == "peaking":
            if "gain_db" not in b:
                fail(b.line, "bands[%d] (peaking) has no gain_db" % k)
            widths = [w for w in ("bw_hz", "q", "bw_oct") if w in b]
            if len(widths) != 1:
                fail(b.line, "bands[%d] (peaking) needs exactly one of bw_hz, q and bw_oct" % k)
            width = {widths[0]: number(b, widths[0], where)}
            band = Peaking(freq, number(b, "gain_db", where), source=source, **width)
        elif kind in json_kinds.KEYS:
            band = json_kinds.band_of(kind, b, freq, lambda key: number(b, key, where),
                                      lambda message: fail(b.line, "bands[%d] (%s) %s"
                                                           % (k, kind, message)), source)
        else:
            q = number(b, "q", where) if "q" in b else DEFAULT_Q
            band = (LowPass if kind == "lowpass" else HighPass)(freq, q, source=source)
        src.bands.append(band)
        src.lines[source] = line_text(b.line)
    return src


def decode_text(data):
    """(text, encoding name) of a file's bytes: UTF-8 with or without its
    byte order mark, UTF-16 with its mark, else Windows-1252."""
    if data.startswith((b"\xff\xfe", b"\xfe\xff")):
        try:
            text, encoding = data.decode("utf-16"), "utf-16"
        except UnicodeDecodeError:
            raise InputError("not a text file (a UTF-16 mark, but not UTF-16 text)") from None
    else:
        try:
            text, encoding = data.decode("utf-8-sig"), "utf-8"
        except UnicodeDecodeError:
            try:
                text, encoding = data.decode("cp1252"), "windows-1252"
            except UnicodeDecodeError as e:
                raise InputError("not a text file (byte %d is not UTF-8 or Windows-1252)"
                                 % e.start) from None
    bad = re.search(r"[\x00-\x08\x0e-\x1f\x7f]", text)
    if bad:
        raise InputError("not a text file (control character %r at offset %d)"
                         % (bad.group(), bad.start()))
    return text, encoding


def parse_settings(data, name=""):
    """Source from a file's bytes: JSON (by content: it starts with '{', or
    by a .json name) or a filter list."""
    text, encoding = decode_text(data)
    if text.lstrip().startswith("{") or name.lower().endswith(".json"):
        src = parse_json(text)
    else:
        src = parse_filter_list(text)
    src.encoding = encoding
    return src

