"""The loop that the converter's randomised tests share: random settings and
a random log per case, written where the converter is told to read it."""

import os
import random
import tempfile


def random_cases(count, seed, make_case, log_basename="log.bin", table_basename="out.txt"):
    """Yields (case number, settings, log bytes, log name, table name) for
    COUNT cases drawn from a generator seeded with SEED.

    make_case(rng) returns (settings, log bytes). Each log is written to
    the log name in a scratch folder that lives as long as the loop; the
    table of the case before is removed first, so that a table found
    afterwards is the case's own.
    """
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory() as folder:
        log_name = os.path.join(folder, log_basename)
        table_name = os.path.join(folder, table_basename)
        for case in range(count):
            settings, data = make_case(rng)
            with open(log_name, "wb") as f:
                f.write(data)
            if os.path.exists(table_name):
                os.remove(table_name)
            yield case, settings, data, log_name, table_name
