"""Exceptions raised by the torvek package."""


class ReadError(ValueError):
    """A record file could not be read.

    ``file`` is the path (or the name given for in-memory content), ``line`` the 1-based line the
    reader stopped on (0 when the problem concerns the whole file) and ``message`` the reader's
    own explanation. ``str(error)`` reads ``FILE:LINE: MESSAGE``.
    """

    def __init__(self, message, file="", line=0):
        self.message = str(message)
        self.file = str(file)
        self.line = int(line)
        super().__init__(f"{self.file}:{self.line}: {self.message}")

    def __reduce__(self):
        # Keeps the three fields when the error crosses a process boundary (Dask, multiprocessing).
        return (type(self), (self.message, self.file, self.line))


class BatchError(RuntimeError):
    """One or more jobs of :func:`torvek.spectra` failed.

    The batch always runs to the end. ``failures`` lists the failed jobs (:class:`torvek.FailedJob`,
    in job order) and ``results`` holds the whole result list, with a ``FailedJob`` in place of
    each failed spectrum, so the spectra that did succeed are not lost.
    """

    def __init__(self, failures, results):
        self.failures = list(failures)
        self.results = list(results)
        first = self.failures[0]
        more = f" (and {len(self.failures) - 1} more)" if len(self.failures) > 1 else ""
        super().__init__(f"{len(self.failures)} of {len(self.results)} spectra failed; first: "
                         f"{first.describe()}{more}")

    def __reduce__(self):
        return (type(self), (self.failures, self.results))


class UnitWarning(UserWarning):
    """A record file does not state the unit of its accelerations, and none was passed: it is read
    as g. Pass ``units=`` to :func:`torvek.read_record` to say which unit it is (and silence this)."""


class PlausibilityWarning(UnitWarning):
    """A record's peak acceleration or sample interval is outside what real motions reach in the
    unit it was read in: most likely a unit slip (a file in m/s2 read as g). The message names the
    file and the likely unit. ``read_record(..., strict=True)`` refuses such a record instead."""
