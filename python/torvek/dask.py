"""Every analysis of many record files on a Dask cluster: strength spectra (spectra, the verified
search by default or the routine's), their extras (extras), elastic spectra (elastic),
constant-strength spectra (ductility), response histories (response), intensity measures
(measures) and processed records (process).

The records are read here, on the client, and sent to the workers; the workers compute the spectra
of one record per task, every damping and ductility (which share the prepared record and the
verified search's scan, as a local run's job does), and send them back; when the records are fewer
than the cluster's threads, each damping of a record is a task of its own, so that no worker waits.
Reading on the client means:

- the workers need no access to the files (a real cluster rarely shares the client's disk);
- a file that cannot be read fails at once, with torvek.ReadError naming the file and line,
  before any work is sent;
- the traffic stays small: a record is some tens of kilobytes, and each is sent to the cluster
  once however many dampings and ductilities use it, while a spectrum costs thousands of
  integrations over the whole record.

A lost worker does not fail the run. Each record enters the cluster as a small task that returns
it, so the scheduler holds the record in the task's definition and can recompute it on another
worker when the one holding it dies (data scattered with client.scatter live on that worker only,
and losing them cancelled every task that needed them). A task that was running on the
lost worker is simply run again elsewhere by the scheduler; spectra are deterministic, so the
table has the same bits as a local run.

Workers must be able to import torvek (the same build as the client's).
"""

import dataclasses
import uuid

import torvek


def _hold(record):
    # The record as a task's result: recomputable from the task's definition, unlike scattered data.
    return record


def _spectra_task(record, ductilities, dampings, options):
    # Every ductility of the record at the task's dampings: the verified search's ductilities share
    # its scan and its dampings the prepared record, as in a local run; the routine search's jobs
    # of one record share its elastic checks. jobs=1: the cluster's workers are the parallelism,
    # one thread per task.
    return torvek.spectra([record], ductility=ductilities, damping=dampings, jobs=1, **options)


def _damping_groups(client, records, dampings, per_damping=None):
    """The dampings of each record's tasks: all in one task (a local run's job, the record prepared
    once), or one task per damping when the records are fewer than the cluster's threads, which
    would otherwise wait for work. per_damping forces either."""
    if per_damping is None:
        per_damping = len(records) < sum(client.nthreads().values())
    return [[xi] for xi in dampings] if per_damping else [list(dampings)]


def _submit_records(client, records):
    # Each record goes to the cluster once, as a task; the analysis tasks refer to it by its
    # future. The keys are unique to this call (pure=False), so two calls never share a record.
    return [client.submit(_hold, record, pure=False, key=f"torvek-record-{uuid.uuid4().hex}")
            for record in records]


def _run_spectra(client, records, task, ductilities, dampings, options, per_damping=None):
    """task(record, ductilities, dampings, options) per record and damping group, gathered in the
    order of torvek.spectra: (record index, the task's list) per task."""
    remote = _submit_records(client, records)
    groups = _damping_groups(client, records, dampings, per_damping)
    futures, positions = [], []
    for r, record in enumerate(remote):
        for group in groups:
            futures.append(client.submit(task, record, ductilities, group, options, pure=False))
            positions.append(r)
    return zip(positions, client.gather(futures))


def spectra(client, files, *, ductility, damping=torvek.DEFAULT_DAMPING, nsub=torvek.DEFAULT_NSUB,
            search=torvek._DEFAULT_SEARCH, periods=None, tolerance=torvek._DEFAULT_TOLERANCE,
            model=torvek._DEFAULT_MODEL, alpha=0.0, engine=torvek._DEFAULT_ENGINE, kernel=torvek._DEFAULT_KERNEL,
            pdelta=0.0, law_params=None, **read_options):
    """Spectra of record files on the workers of a distributed.Client; returns a table.

    files: paths of record files (read with torvek.read_record(path, **read_options)), or
        torvek.Record objects already in memory.
    ductility, damping: a number or a sequence of numbers.
    search, periods, tolerance, model, alpha, pdelta, law_params, nsub, engine, kernel: as for
        torvek.spectra (the verified search by default).
    read_options: format=, units=, dt=, column= as for torvek.read_record.

    Returns the same table, in the same row order, as
    ``torvek.to_table(torvek.spectra(records, ductility=..., damping=..., ...))``: a dict of numpy
    columns, one row per (record, damping, ductility, period), bit for bit. A failed task raises
    its error here.
    """
    from . import _validate as check

    if isinstance(files, (str, bytes, torvek.Record)) or not hasattr(files, "__iter__"):
        raise TypeError("files must be a sequence of paths or Records")
    records = [item if isinstance(item, torvek.Record) else torvek.read_record(item, **read_options)
               for item in files]
    dampings = check.values(damping, check.damping, "damping")
    ductilities = check.values(ductility, check.ductility, "ductility")
    options = {"nsub": nsub, "search": search, "periods": periods, "tolerance": tolerance, "model": model,
               "alpha": alpha, "engine": engine, "kernel": kernel, "pdelta": pdelta, "law_params": law_params}
    # Every argument checked here, on the client, before anything is sent (no records: no work).
    torvek.spectra([], ductility=ductilities, damping=dampings, **options)
    if not records:
        return torvek.to_table([])

    results = []
    for r, batch in _run_spectra(client, records, _spectra_task, ductilities, dampings, options):
        # The workers' spectra know their record's name but not its place in this call.
        results.extend(dataclasses.replace(s, record_index=r) for s in batch)
    return torvek.to_table(results)


# The read options of torvek.read_record, taken apart from an analysis' own options.
_READ_OPTIONS = ("format", "units", "dt", "column", "max_input_size", "input_wait")


def _records(files, read_options):
    if isinstance(files, (str, bytes, torvek.Record)) or not hasattr(files, "__iter__"):
        raise TypeError("files must be a sequence of paths or Records")
    return [item if isinstance(item, torvek.Record) else torvek.read_record(item, **read_options)
            for item in files]


def _analysis_task(name, record, options, batch):
    # A batch function takes a list of records: one record is its whole batch.
    return getattr(torvek, name)([record] if batch else record, **options)


def _extras_task(record, ductilities, dampings, options):
    spectra = _spectra_task(record, ductilities, dampings, options)
    law = {k: options[k] for k in ("model", "alpha", "pdelta", "law_params")}
    return [(s, torvek.extras(record, s, jobs=1, **law)) for s in spectra]


def _per_record(client, name, files, options, batch=False, check=None):
    read_options = {k: options.pop(k) for k in _READ_OPTIONS if k in options}
    records = _records(files, read_options)
    if check is not None:
        # The arguments checked here, on the client, before anything is sent: the batch's own
        # checks, on no records.
        check([], **options)
    remote = _submit_records(client, records)
    futures = [client.submit(_analysis_task, name, record, dict(options), batch, pure=False)
               for record in remote]
    return client.gather(futures)


def elastic(client, files, **options):
    """Elastic response spectra of record files on the workers, one task per record: the list
    ``[torvek.elastic(record, **options) for record in records]``, bit for bit. options: those of
    torvek.elastic and the read options of torvek.read_record (format=, units=, dt=, column=)."""
    return _per_record(client, "elastic", files, options, check=torvek.elastic_spectra)


def ductility(client, files, **options):
    """Constant-strength spectra of record files on the workers, one task per record: the list
    ``[torvek.ductility(record, **options) for record in records]``, bit for bit (jobs=1 unless
    given: the workers are the parallelism). options: those of torvek.ductility and the read
    options of torvek.read_record."""
    options.setdefault("jobs", 1)
    return _per_record(client, "ductility", files, options, check=torvek.ductility_spectra)


def extras(client, files, *, ductility, damping=torvek.DEFAULT_DAMPING, nsub=torvek.DEFAULT_NSUB,
           search=torvek._DEFAULT_SEARCH, periods=None, tolerance=torvek._DEFAULT_TOLERANCE,
           model=torvek._DEFAULT_MODEL, alpha=0.0, engine=torvek._DEFAULT_ENGINE, kernel=torvek._DEFAULT_KERNEL,
           pdelta=0.0, law_params=None, **read_options):
    """Strength spectra and their extras on the workers, one task per record and damping: a list of
    (Spectrum, extras) pairs in the order of torvek.spectra, each the local
    ``(s, torvek.extras(record, s, model=model, alpha=alpha, pdelta=pdelta, law_params=law_params))``
    bit for bit."""
    from . import _validate as check

    records = _records(files, read_options)
    dampings = check.values(damping, check.damping, "damping")
    ductilities = check.values(ductility, check.ductility, "ductility")
    options = {"nsub": nsub, "search": search, "periods": periods, "tolerance": tolerance, "model": model,
               "alpha": alpha, "engine": engine, "kernel": kernel, "pdelta": pdelta, "law_params": law_params}
    torvek.spectra([], ductility=ductilities, damping=dampings, **options)
    out = []
    for r, pairs in _run_spectra(client, records, _extras_task, ductilities, dampings, options):
        out.extend((dataclasses.replace(s, record_index=r), e) for s, e in pairs)
    return out


def response(client, files, *, period, **options):
    """Response histories of record files on the workers, one task per record for all its periods:
    the list ``torvek.response_histories(records, period=period, **options)`` (record by record,
    then period by period), bit for bit. options: those of torvek.response and the read options of
    torvek.read_record."""
    options.setdefault("jobs", 1)
    options["period"] = period
    return [history for per_record in _per_record(client, "response_histories", files, options, batch=True,
                                                        check=torvek.response_histories)
            for history in per_record]


def measures(client, files, **options):
    """Intensity measures of record files on the workers, one task per record: the list
    ``[torvek.measures(record, **options) for record in records]``, bit for bit. options: those of
    torvek.measures (bracket_threshold=, konno_ohmachi_b=) and the read options of
    torvek.read_record (units= is a read option here: the unit of files that state none)."""
    return _per_record(client, "measures", files, options)


def process(client, files, **options):
    """Processed copies of record files, made on the workers, one task per record: the list
    ``[torvek.process(record, **options) for record in records]`` of Records, bit for bit.
    options: those of torvek.process and the read options of torvek.read_record."""
    return _per_record(client, "process", files, options)
