#!/usr/bin/env python3
"""Grows the history of the first patient of a results database to COUNT trainings.

  make_history.py FILE COUNT

FILE is an embedded results database whose first patient has some trainings already (the headless
host stored them); they are copied again and again, each copy a day earlier than the one before,
with its own idempotency key and training number, until the patient has COUNT trainings. The
patient's training counter follows, as the store keeps it. Every column is copied as it is, so the
copies are what the host itself would have stored.
"""
import sqlite3
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path, count = sys.argv[1], int(sys.argv[2])
    db = sqlite3.connect(path)
    patient = db.execute("SELECT MIN(id) FROM patients").fetchone()[0]
    columns = [row[1] for row in db.execute("PRAGMA table_info(trainings)") if row[1] != "id"]
    seed = db.execute(
        "SELECT " + ", ".join(columns) + " FROM trainings WHERE patient_id = ? ORDER BY started_unix_ms",
        (patient,),
    ).fetchall()
    if not seed:
        sys.exit(path + ": the first patient has no trainings to copy")
    have = len(seed)
    number = db.execute(
        "SELECT COALESCE(MAX(training_number), 0) FROM trainings WHERE patient_id = ?", (patient,)
    ).fetchone()[0]
    key = columns.index("idempotency_key")
    start = columns.index("started_unix_ms")
    end = columns.index("ended_unix_ms")
    date = columns.index("date")
    numbered = columns.index("training_number")
    marks = ", ".join("?" for _ in columns)
    rows = []
    copy = 0
    while have + len(rows) < count:
        copy += 1
        for row in seed:
            if have + len(rows) >= count:
                break
            row = list(row)
            number += 1
            row[key] = "%s#copy%d" % (row[key], copy)
            row[start] -= copy * 86400000
            row[end] -= copy * 86400000
            row[date] -= copy
            row[numbered] = number
            rows.append(row)
    db.executemany("INSERT INTO trainings (" + ", ".join(columns) + ") VALUES (" + marks + ")", rows)
    db.execute("UPDATE patients SET last_training_number = ? WHERE id = ?", (number, patient))
    db.commit()
    db.close()


if __name__ == "__main__":
    main()
