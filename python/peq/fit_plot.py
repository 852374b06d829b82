"""The picture of a fit: what the measurement becomes with the equaliser the
DSP runs, from 10 Hz to fs/2 with the fit range marked (outside it shaded).

Top: the measurement and the corrected result (measurement plus the
quantised chain, output gain included), both moved by the level alignment
onto the target, and the target, over the fit range. Middle: the
equaliser's curve over the whole band, the chain as the DSP runs it and the
same bands as ideal filters. Bottom: the remaining error of both.
"""

import os

import numpy as np

from .response import to_db

_MEASURED = "#7f7f7f"
_TARGET = "#2ca02c"
_CHAIN = "#1f4e9c"
_IDEAL = "#d9541e"


def figure(fit_result, title=None):
    """A matplotlib Figure of a FitResult."""
    from matplotlib.figure import Figure
    from matplotlib.ticker import FuncFormatter

    r = fit_result
    f = r.freq_hz
    wide = r.result.plot_frequencies()
    chain_wide = to_db(r.result.response(wide))
    fig = Figure(figsize=(11, 8.4), dpi=100, layout="constrained")
    top, middle, bottom = fig.subplots(3, 1, sharex=True, height_ratios=(3, 2, 1.4))

    shift = float(np.mean(r.target_db - r.measurement_db))
    top.semilogx(f, r.measurement_db + shift, color=_MEASURED, lw=1.2,
                 label="measurement (%+.2f dB)" % shift)
    top.semilogx(f, r.target_db, color=_TARGET, lw=1.6, ls="--", label="target")
    top.semilogx(f, r.measurement_db + r.eq_db - r.offset_db, color=_CHAIN, lw=1.8,
                 label="corrected: measurement + DSP chain (%+.2f dB)" % -r.offset_db)
    top.set_ylabel("level (dB)")
    top.legend(loc="best", fontsize=8)
    top.set_title(title or "peq fit: %s, %d Hz, %d bands; error %.2f dB RMS, %.2f dB largest"
                  % (os.path.basename(r.measurement_name), r.settings.rate, len(r.settings.bands), r.rms_db,
                     r.max_db), fontsize=10)

    middle.semilogx(wide, chain_wide, color=_CHAIN, lw=1.8,
                    label="equaliser: DSP chain (quantised stages x output gain)")
    middle.semilogx(f, r.ideal_eq_db + (r.eq_db - r.ideal_eq_db).mean(), color=_IDEAL, lw=1.2,
                    ls="--", label="the same bands as ideal filters (at the chain's level)")
    marks = np.array([b.freq_hz for b in r.settings.bands], dtype=float)
    middle.plot(marks, to_db(r.result.response(marks)), "o", ms=5, mfc="white", mec=_CHAIN,
                mew=1.5, label="band frequencies")
    middle.set_ylabel("equaliser (dB)")
    middle.legend(loc="best", fontsize=8)

    bottom.semilogx(f, r.error_db, color=_CHAIN, lw=1.4,
                    label="DSP chain: %.2f dB RMS" % r.rms_db)
    bottom.semilogx(f, r.ideal_error_db, color=_IDEAL, lw=1.0, ls="--",
                    label="ideal filters: %.2f dB RMS" % r.ideal_rms_db)
    bottom.axhline(0.0, color="black", lw=0.6)
    bottom.set_ylabel("remaining error (dB)", fontsize=8)
    bottom.set_xlabel("frequency (Hz)")
    bottom.legend(loc="best", fontsize=7, ncol=2)
    for ax in (top, middle, bottom):
        ax.grid(True, which="major", alpha=0.5)
        ax.grid(True, which="minor", alpha=0.15)
        # The fit range: outside it the error is not taken.
        ax.axvspan(wide[0], f[0], color="0.85", alpha=0.5, lw=0)
        ax.axvspan(f[-1], wide[-1], color="0.85", alpha=0.5, lw=0)
        ax.axvline(f[0], color="0.4", lw=0.8, ls=":")
        ax.axvline(f[-1], color="0.4", lw=0.8, ls=":")
    middle.text(f[0], 1.0, " fit range %g .. %g Hz" % (f[0], f[-1]), fontsize=7, va="top",
                transform=middle.get_xaxis_transform())
    bottom.set_xlim(wide[0], wide[-1])
    bottom.xaxis.set_major_formatter(FuncFormatter(
        lambda x, _: ("%gk" % (x / 1000.0)) if x >= 1000.0 else "%g" % x))
    return fig


def plot_bytes(fit_result, fmt, title=None):
    """The picture as PNG or SVG bytes, without a date in them."""
    from .plot import figure_bytes

    return figure_bytes(figure(fit_result, title), fmt)
