"""Reading settings from files: the JSON schema and the filter-list text form.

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

Blank lines, lines starting with '#', the header lines such programs write
(for example "Filter Settings file", "Dated: ...") and filters of type
"None" (an unused filter) are skipped.
"""

import json
import json.decoder
import json.scanner
import math
import re

from . import filter_codes, json_kinds
from .errors import PeqError
from .settings import DEFAULT_Q, HighPass, LowPass, Peaking, level_rule_name


class InputError(PeqError, ValueError):
    """A file that cannot be read as settings; the message names the line."""


class Source:
    def __init__(self, kind):
        self.kind = kind            # "json" or "filter list"
        self.rate = None
        self.level_rule = None
        self.gain_db = None
        self.bands = []
        self.lines = {}             # band source ("line 7") -> text of that line


def _fail(line_no, message, text):
    raise InputError("line %d: %s\n  %s" % (line_no, message, text.strip()))


SUPPORTED = filter_codes.SUPPORTED_TEXT
UNSUPPORTED_KINDS = {
    "LSQ": "low shelf", "HSQ": "high shelf", "BPQ": "band-pass",
    "IIR": "custom IIR filter", "MODAL": "modal filter",
}
_HEADER_PREFIXES = ("filter settings file", "dated:", "notes:", "equaliser:",
                    "equalizer:", "average", "measurement:")
_FILTER = re.compile(r"^filter\s*(\d*)\s*:\s*(.*)$", re.IGNORECASE)
_PREAMP = re.compile(r"^preamp\s*:\s*(.*)$", re.IGNORECASE)


def _number(token, what, line_no, text):
    try:
        value = float(token)
    except (TypeError, ValueError):
        _fail(line_no, "%s: %r is not a number" % (what, token), text)
    if not math.isfinite(value):
        _fail(line_no, "%s: %r is not a finite number" % (what, token), text)
    return value


def _filter_params(tokens, line_no, text):
    """Fc, Gain, Q and BW Oct from the tokens after the filter type."""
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
            params[name] = _number(tokens[i + 1], name, line_no, text)
            i += 2
            unit = {"Fc": "hz", "Gain": "db"}.get(name)
            if unit and i < len(tokens) and tokens[i].lower() == unit:
                i += 1
        elif key == "bw":
            if i + 2 >= len(tokens) or tokens[i + 1].lower() != "oct":
                _fail(line_no, "bandwidth must be given as 'BW Oct <octaves>'", text)
            if "BW Oct" in params:
                _fail(line_no, "BW Oct given twice", text)
            params["BW Oct"] = _number(tokens[i + 2], "BW Oct", line_no, text)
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
        raise InputError("line %d: %s (%s) is not supported; supported: %s\n  %s"
                         % (line_no, UNSUPPORTED_KINDS[kind], tokens[1], SUPPORTED, text.strip()))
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
    for line_no, line in enumerate(text.splitlines(), start=1):
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        m = _FILTER.match(stripped)
        if m:
            band = _filter_band(m.group(2), line_no, line)
            if band is not None:
                src.bands.append(band)
                src.lines[band.source] = line.strip()
            continue
        m = _PREAMP.match(stripped)
        if m:
            tokens = m.group(1).split()
            if not tokens or len(tokens) > 2 or (len(tokens) == 2 and tokens[1].lower() != "db"):
                _fail(line_no, "expected 'Preamp: <gain> dB'", line)
            if src.gain_db is not None:
                _fail(line_no, "a second Preamp line", line)
            src.gain_db = _number(tokens[0], "Preamp", line_no, line)
            continue
        if stripped.lower().startswith(_HEADER_PREFIXES):
            continue
        _fail(line_no, "not a filter line (expected 'Filter N: ON PK Fc ... Hz Gain ... dB Q ...' "
              "or 'Preamp: ... dB')", line)
    return src


# -- JSON ----------------------------------------------------------------

JSON_TYPES = {"peaking": "peaking", "pk": "peaking", "lowpass": "lowpass", "lp": "lowpass",
              "highpass": "highpass", "hp": "highpass", **json_kinds.TYPES}
JSON_UNSUPPORTED = {}
_TOP_KEYS = ("rate", "level_rule", "gain_db", "bands")
_BAND_KEYS = {"peaking": ("type", "freq_hz", "gain_db", "bw_hz", "q", "bw_oct", "enabled"),
              "lowpass": ("type", "freq_hz", "q", "enabled"),
              "highpass": ("type", "freq_hz", "q", "enabled"), **json_kinds.KEYS}


class _Object(dict):
    """A JSON object that knows the line of its '{' and of each key."""
    line = 1
    key_lines = None


def _located_loads(text):
    decoder = json.JSONDecoder()

    def parse_object(s_and_end, strict, scan_once, object_hook, object_pairs_hook, memo=None):
        s, end = s_and_end
        start = end - 1
        pairs, new_end = json.decoder.JSONObject(s_and_end, strict, scan_once, None,
                                                 lambda p: p, memo)
        obj = _Object()
        obj.line = s.count("\n", 0, start) + 1
        obj.key_lines = {}
        for key, value in pairs:
            at = s.find(json.dumps(key), start, new_end)
            line = s.count("\n", 0, at) + 1 if at >= 0 else obj.line
            if key in obj:
                raise InputError("line %d: key %r given twice\n  %s"
                                 % (line, key, text.splitlines()[line - 1].strip()))
            obj[key] = value
            obj.key_lines[key] = line
        return obj, new_end

    decoder.parse_object = parse_object
    decoder.scan_once = json.scanner.py_make_scanner(decoder)
    return decoder.decode(text)


def parse_json(text):
    lines = text.splitlines()

    def line_text(n):
        return lines[n - 1].strip() if 0 < n <= len(lines) else ""

    def fail(n, message):
        raise InputError("line %d: %s\n  %s" % (n, message, line_text(n)))

    try:
        doc = _located_loads(text)
    except json.JSONDecodeError as e:
        fail(e.lineno, "JSON error: %s (column %d)" % (e.msg, e.colno))
    if not isinstance(doc, _Object):
        fail(1, "the file must hold one JSON object with 'bands'")

    def key_line(obj, key):
        return obj.key_lines.get(key, obj.line)

    def number(obj, key, where):
        value = obj[key]
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            fail(key_line(obj, key), "%s%s must be a number, not %s" % (where, key, json.dumps(value)))
        if not math.isfinite(value):
            fail(key_line(obj, key), "%s%s is %r: it must be a finite number" % (where, key, value))
        return value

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
    for k, b in enumerate(bands):
        where = "bands[%d]." % k
        if not isinstance(b, _Object):
            fail(key_line(doc, "bands"), "bands[%d] must be an object, not %s" % (k, json.dumps(b)))
        if "type" not in b:
            fail(b.line, "bands[%d] has no 'type' (%s)" % (k, json_kinds.SUPPORTED_TEXT))
        kind_name = str(b["type"]).lower().replace("-", "").replace("_", "").replace(" ", "")
        if kind_name in JSON_UNSUPPORTED:
            fail(key_line(b, "type"), "bands[%d]: %s (%s) is not supported; supported: %s"
                 % (k, JSON_UNSUPPORTED[kind_name], b["type"], json_kinds.SUPPORTED_TEXT))
        if kind_name not in JSON_TYPES:
            fail(key_line(b, "type"), "bands[%d]: unknown type %s; supported: %s"
                 % (k, json.dumps(b["type"]), json_kinds.SUPPORTED_TEXT))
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


def read_settings_file(path):
    """Source from a JSON file (by content: it starts with '{') or a filter
    list. Raises OSError for an unreadable file, InputError for bad content."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        text = data.decode("utf-8-sig")
    except UnicodeDecodeError as e:
        raise InputError("not a text file (byte %d is not UTF-8)" % e.start) from None
    if text.lstrip().startswith("{") or path.lower().endswith(".json"):
        return parse_json(text)
    return parse_filter_list(text)
