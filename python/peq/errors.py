"""Exceptions of the peq package."""


class PeqError(Exception):
    """Base of every error the package raises on purpose."""


class SettingsError(PeqError, ValueError):
    """Settings outside what the library designs; `band` is the band's index
    in Settings.bands, or None when the error is not about one band."""

    def __init__(self, message, band=None):
        super().__init__(message)
        self.band = band


class SettingsTypeError(SettingsError, TypeError):
    """A value of the wrong type given to a band, Settings or design() (a
    text or None for a number, a list of other things for the bands)."""


class DesignError(PeqError):
    """The library rejected the design; `code` is its result code and `band`
    the index of the band it named, or None."""

    def __init__(self, message, code, band=None):
        super().__init__(message)
        self.code = code
        self.band = band


class LibraryNotFoundError(PeqError, OSError):
    """The shared library (or DLL) could not be found or loaded."""


class OutputError(PeqError):
    """The library would not write an output of a design (or its notes),
    with its reason: a Result that its settings do not stand for."""
