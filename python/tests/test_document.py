"""peq.document: Settings to the library's peq_document and back, and the
format functions' bindings (peq._format_api) on a library that lacks them."""

import pytest

import peq
from conftest import run_cli
from peq import _api, _library, sources
from peq import _format_api as fa
from peq.document import band_of, document_of, settings_values
from peq.errors import LibraryNotFoundError, SettingsError
from peq.filter_list_writer import to_filter_list

# Every kind, and every form its width can be given in.
EVERY_FORM = [
    peq.Peaking(120.0, -4.5, bw_hz=60.0), peq.Peaking(1000.0, 3.0, q=2.5),
    peq.Peaking(3000.0, 2.0, bw_oct=0.5), peq.LowPass(18000.0, 0.8), peq.HighPass(25.0, 0.5),
    peq.LowShelf(90.0, 5.0, q=0.9), peq.LowShelf(200.0, -3.0, slope=0.75),
    peq.HighShelf(8000.0, -2.5), peq.HighShelf(6000.0, 1.5, slope=1.0),
    peq.Notch(60.0, 8.0), peq.BandPass(500.0, 2.0), peq.AllPass(900.0, 0.7),
    peq.LowPass1(15000.0), peq.HighPass1(20.0), peq.LowShelf1(150.0, 4.0),
    peq.HighShelf1(5000.0, -6.0),
]
SETTINGS = peq.Settings(rate=96000, level_rule="normalise", gain_db=-1.5, bands=EVERY_FORM)


def library_words(lib, doc):
    settings, message = fa.document_settings(lib, doc)
    assert message == ""
    result = _api.run(lib, settings)
    assert result.code == _api.OK
    return list(result.words[:result.word_count])


def test_every_kind_and_width_form_goes_through_a_document_unchanged(lib):
    doc = document_of(SETTINGS)
    assert (doc.has_rate, doc.sample_rate, doc.has_level_rule, doc.level_rule) == \
        (1, 96000.0, 1, _api.LEVEL_NORMALISE)
    assert (doc.has_gain, doc.gain_db, doc.band_count) == (1, -1.5, len(EVERY_FORM))
    rate, level_rule, gain_db, bands = settings_values(doc)
    assert (rate, level_rule, gain_db) == (96000, "normalise", -1.5) and type(rate) is int
    assert bands == EVERY_FORM and [type(b) for b in bands] == [type(b) for b in EVERY_FORM]
    # The library forms the same design from the document as peq.design
    # from the settings: every word.
    assert library_words(lib, doc) == [int(w) for w in peq.design(SETTINGS).words]


def test_widths_keep_their_form_in_the_document():
    doc = document_of(SETTINGS)
    forms = [(b.width_form, b.width) for b in doc.bands[:doc.band_count]]
    assert forms == [(fa.WIDTH_BW_HZ, 60.0), (fa.WIDTH_Q, 2.5), (fa.WIDTH_BW_OCT, 0.5),
                     (fa.WIDTH_Q, 0.8), (fa.WIDTH_Q, 0.5), (fa.WIDTH_Q, 0.9),
                     (fa.WIDTH_SLOPE, 0.75), (fa.WIDTH_NONE, 0.0), (fa.WIDTH_SLOPE, 1.0),
                     (fa.WIDTH_Q, 8.0), (fa.WIDTH_Q, 2.0), (fa.WIDTH_Q, 0.7)] + \
        [(fa.WIDTH_NONE, 0.0)] * 4
    # A document band of no kind and form the package knows is no band.
    bad = fa.DocBand(kind=_api.KIND_LOWPASS1, width_form=fa.WIDTH_Q, width=1.0)
    with pytest.raises(ValueError):
        band_of(bad)


def test_written_list_reads_back_to_the_same_bands():
    # Through the library both ways; a first-order shelf has no code.
    settings = SETTINGS.replace(bands=EVERY_FORM[:14])
    src = sources.parse_filter_list(to_filter_list(settings))
    assert [type(b) for b in src.bands] == [type(b) for b in settings.bands[:14]]
    assert [b.freq_hz for b in src.bands] == [b.freq_hz for b in settings.bands]
    with pytest.raises(SettingsError) as e:
        to_filter_list(SETTINGS)
    assert str(e.value) == ("--filter-list: bands[14] (first-order low shelf 150 Hz): the "
                            "filter-list format has no code for a first-order low shelf "
                            "(write --json instead)") and e.value.band == 14


@pytest.mark.parametrize("band,reason", [
    (peq.Peaking(100.0, 3.0, bw_hz=0.0), "the bandwidth 0 Hz gives no finite Q"),
    (peq.LowShelf(100.0, 10.0, slope=50.0), "slope S 50 is too steep: a shelf's slope must be below S 2.353 "
     "(28.23 dB per octave), where 1/Q = sqrt((A + 1/A)(1/S - 1) + 2) at A = 10^(20/40) reaches 0"),
])
def test_writer_refuses_what_the_old_writer_crashed_on(band, reason):
    # These raised ZeroDivisionError and TypeError before the library wrote
    # filter lists; the command line checks the settings first, the API
    # gets the library's refusal.
    with pytest.raises(SettingsError) as e:
        to_filter_list(peq.Settings(bands=[band]))
    assert str(e.value) == "--filter-list: bands[0] (%s): %s" % (band.short(), reason)
    assert e.value.band == 0


@pytest.mark.parametrize("settings,message", [
    (peq.Settings(bands=[peq.Peaking(100.0, 3.0, q=1.0, bw_oct=1.0)]),
     "bands[0] (peaking 100 Hz): give exactly one of bw_hz, q and bw_oct"),
    (peq.Settings(bands=[peq.Peaking(100.0, 3.0)]),
     "bands[0] (peaking 100 Hz): give exactly one of bw_hz, q and bw_oct"),
    (peq.Settings(bands=[peq.LowShelf(100.0, 3.0, q=1.0, slope=1.0)]),
     "bands[0] (low shelf 100 Hz): give at most one of q and slope"),
], ids=["two widths", "no width", "q and slope"])
def test_settings_with_no_document_form_are_refused_naming_the_band(settings, message):
    # A peaking band of two widths or none is in the document without one,
    # which the library refuses; a shelf's Q and slope together the document
    # cannot hold.
    with pytest.raises(SettingsError) as e:
        peq.design(settings)
    assert str(e.value) == message
    assert e.value.band == 0


@pytest.mark.parametrize("make,message", [
    (lambda: peq.Notch(100.0, "8"), "Notch: q must be a number, not '8'"),
    (lambda: peq.LowShelf(100.0, None), "LowShelf: gain_db must be a number, not None"),
], ids=["text Q", "no gain"])
def test_values_of_the_wrong_type_are_refused_where_they_are_given(make, message):
    # Once refused when the document was formed, naming the band's index;
    # now by the band's constructor, naming the class and the argument.
    with pytest.raises(SettingsError) as e:
        make()
    assert str(e.value) == message


class OldLibrary:
    """A library of before 1.1.0: the host exports and peq_design, none of
    the format functions."""

    peq_path = "/opt/old/libpeq_library.so"

    def __init__(self, lib):
        self._lib = lib

    def __getattr__(self, name):
        if name in [entry[0] for entry in fa.OPTIONAL_SIGNATURES]:
            raise AttributeError(name)
        return getattr(self._lib, name)


def test_a_library_without_the_format_functions_is_named(lib, monkeypatch, tmp_path):
    # Reading a file says what is missing, in one line.
    old = OldLibrary(lib)
    with pytest.raises(LibraryNotFoundError) as e:
        fa.read_settings(old, b"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n")
    assert str(e.value) == ("/opt/old/libpeq_library.so lacks peq_read_settings: the settings "
                            "formats are read and written by the peq library 1.1.0 and later; "
                            "rebuild or update the library")
    monkeypatch.setattr(_library, "load", lambda: old)
    path = tmp_path / "eq.txt"
    path.write_text("Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n")
    status, stdout, err = run_cli(["design", str(path)])
    assert (status, stdout) == (1, "")
    assert err == "peq: %s\n" % e.value
    with pytest.raises(LibraryNotFoundError, match="lacks peq_write_filter_list"):
        to_filter_list(SETTINGS)


def test_a_library_without_the_figures_is_named(lib, monkeypatch):
    # A 1.1 library reads and writes the formats but gives no figures: the
    # summary's stage peaks say what is missing.
    class NoFigures(OldLibrary):
        def __getattr__(self, name):
            if name == "peq_design_figures":
                raise AttributeError(name)
            return getattr(self._lib, name)

    monkeypatch.setattr(_library, "load", lambda: NoFigures(lib))
    r = peq.design(SETTINGS)
    with pytest.raises(LibraryNotFoundError) as e:
        r.stage_list
    assert str(e.value) == ("/opt/old/libpeq_library.so lacks peq_design_figures: the design's "
                            "figures are given by the peq library 1.2.0 and later; rebuild or "
                            "update the library")


def test_a_long_refusal_is_read_whole(lib):
    # A refusal longer than the first message buffer is asked for again.
    token = "x" * 20000
    with pytest.raises(sources.InputError) as e:
        sources.parse_filter_list("Filter 1: ON PK Fc 1 Hz Gain 1 dB Q 1 %s\n" % token)
    assert str(e.value).startswith("line 1: unexpected '%s'" % token)
