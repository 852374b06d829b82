"""The picture an engineer checks before flashing a product.

Top: the response of the chain as the DSP runs it (quantised stages times
the output gain), the ideal unquantised response of the same settings at the
level they ask for, and each band's own response, faint; markers at the band
frequencies. Bottom: the quantised chain minus the ideal response at the
level the DSP really runs, so that quantisation shows even where the top
panel's lines coincide. A saturated output gain shows as a gap between the
two lines of the top panel and is written into it.

Only matplotlib's object interface and its Agg canvas are used: nothing
changes the backend of a program that imports the package.
"""

import io

import numpy as np

from .response import to_db

_CHAIN_COLOUR = "#1f4e9c"
_IDEAL_COLOUR = "#d9541e"
_BAND_COLOUR = "#7f7f7f"


def _title(result):
    s = result.settings
    return ("%g Hz, level rule %s, designed peak %+.2f dB, output gain %.6f (%+.2f dB) as the "
            "DSP runs it%s" % (s.rate, s.level_rule, result.designed_peak_db, result.output_gain,
                               result.output_gain_db, ", SATURATED" if result.saturated else
                               (", SILENT" if result.silent else "")))


def figure(result, title=None):
    """A matplotlib Figure of the design."""
    # A silent chain or a high-pass at its lowest frequencies gives levels
    # of minus infinity: drawn as gaps, not warned about.
    with np.errstate(divide="ignore", invalid="ignore", over="ignore"):
        return _figure(result, title)


def _figure(result, title):
    from matplotlib.figure import Figure
    from matplotlib.ticker import FuncFormatter

    rate = result.settings.rate
    f = result.plot_frequencies()
    chain_db = to_db(result.response(f))
    ideal_db = to_db(result.ideal_response(f))
    # The ideal at the level the DSP runs, as the library's quantisation
    # check compares it.
    ideal_run_db = to_db(result.ideal_response(f, result.rescaling_db))
    deviation = chain_db - ideal_run_db

    fig = Figure(figsize=(11, 7.2), dpi=100, layout="constrained")
    top, bottom = fig.subplots(2, 1, sharex=True, height_ratios=(3.2, 1))
    for k, band in enumerate(result.settings.bands):
        top.semilogx(f, to_db(result.band_response(k, f)), color=_BAND_COLOUR, lw=0.8,
                     alpha=0.35, label="each band alone (ideal)" if k == 0 else None)
    top.semilogx(f, ideal_db, color=_IDEAL_COLOUR, lw=1.4, ls="--",
                 label="ideal, at the level the settings ask for")
    top.semilogx(f, chain_db, color=_CHAIN_COLOUR, lw=2.0,
                 label="DSP chain: quantised stages x output gain")
    marks = np.array([b.freq_hz for b in result.settings.bands], dtype=float)
    shown = (marks >= f[0]) & (marks <= f[-1])
    if np.any(shown):
        top.plot(marks[shown], to_db(result.response(marks[shown])), "o", ms=5,
                 mfc="white", mec=_CHAIN_COLOUR, mew=1.5, label="band frequencies")

    finite = chain_db[np.isfinite(chain_db)]
    high = max(float(np.max(finite)) if finite.size else 0.0,
               float(np.max(ideal_db[np.isfinite(ideal_db)])) if np.any(np.isfinite(ideal_db)) else 0.0)
    low = float(np.min(finite)) if finite.size else high - 40.0
    notes = result.notes()
    text = "\n".join(_wrap(n) for n in notes)
    note_lines = text.count("\n") + 1 if notes else 0
    bottom_db = max(low, high - 45.0) - 3.0
    # Room above the curves for the notes, about 3.5 % of the height a line.
    top_db = high + 3.0
    top_db += (top_db - bottom_db) * 0.04 * note_lines
    top.set_ylim(bottom_db, top_db)
    top.set_ylabel("level (dB)")
    top.grid(True, which="major", alpha=0.5)
    top.grid(True, which="minor", alpha=0.15)
    top.legend(loc="lower center", fontsize=8, ncol=2)
    top.set_title(title or _title(result), fontsize=10)
    if notes:
        top.text(0.01, 0.985, text, transform=top.transAxes, va="top", ha="left",
                 fontsize=7.5, color="#8b0000",
                 bbox=dict(boxstyle="round", fc="white", ec="#8b0000", alpha=0.9))

    # Where the library's quantisation check compares the two.
    with np.errstate(invalid="ignore"):
        shown_dev = np.where(ideal_run_db > result.figures.deviation_floor_db, deviation, np.nan)
    bottom.semilogx(f, shown_dev, color=_CHAIN_COLOUR, lw=1.2)
    bottom.axhline(0.0, color="black", lw=0.6)
    span = np.nanmax(np.abs(shown_dev)) if np.any(np.isfinite(shown_dev)) else 0.0
    span = max(0.05, min(float(span) * 1.2, 30.0))
    bottom.set_ylim(-span, span)
    bottom.set_ylabel("quantised - ideal (dB)", fontsize=8)
    bottom.set_xlabel("frequency (Hz)")
    bottom.grid(True, which="major", alpha=0.5)
    bottom.grid(True, which="minor", alpha=0.15)
    bottom.set_xlim(f[0], rate / 2.0)
    bottom.xaxis.set_major_formatter(FuncFormatter(
        lambda x, _: ("%gk" % (x / 1000.0)) if x >= 1000.0 else "%g" % x))
    return fig


def _wrap(text, width=110):
    words, lines, line = text.split(), [], ""
    for w in words:
        if line and len(line) + 1 + len(w) > width:
            lines.append(line)
            line = "  " + w
        else:
            line = (line + " " + w) if line else w
    lines.append(line)
    return "\n".join(lines)


def plot_bytes(result, fmt, title=None):
    """The picture as PNG or SVG bytes."""
    return figure_bytes(figure(result, title), fmt)


def figure_bytes(fig, fmt):
    """A matplotlib figure as PNG or SVG bytes."""
    from matplotlib.backends.backend_agg import FigureCanvasAgg

    FigureCanvasAgg(fig)
    buf = io.BytesIO()
    # No date in the file: the same design gives the same picture.
    metadata = {"Date": None} if fmt == "svg" else {"Software": None}
    fig.savefig(buf, format=fmt, metadata=metadata)
    return buf.getvalue()

