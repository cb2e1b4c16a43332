#!/usr/bin/env python3
"""Kills hosts with SIGKILL at random moments, over and over, and checks after every run that no
training or answer the host had kept is lost or stored twice and that nothing is half-written.

    kill_loop.py BUILD_DIR [--runs N] [--seconds S] [--hosts headless,window]
                 [--engines sqlite,postgresql] [--seed N] [--work DIR] [--keep]

Each engine has a store of its own (an embedded database file; a database on a private
PostgreSQL server made by scripts/pg_test_server.sh), a workstation of its own (home, data, state
and temporary folders) and one --results file that every run appends to. A run is one of:

  headless  tevuno-host --headless with a few trainings of a simulated patient, killed at a random
            moment from its start to a little after its expected end (start-up, the import of what
            waits, the trainings, each answer's and each record's way into the journal and the store)
  outage    a headless run during which the store stops taking records (the embedded database is
            given a newer schema version for a while; the server is stopped, or killed, and started
            again), so that records wait in the journal; then a host that starts and is killed
            while it imports them
  window    the window host in an X server of the script's own: a training with clicks on the
            tiles, Esc twice to end it and Enter for the next, killed during start-up, in the middle
            of a training, or just after a training ended (while its record is written)

What a host had kept is what it said it had: a headless trace line ("training N starts", "answer
...") is written only after the journal took the start or the answer, and a --results line only
after the journal and the store took the training. After every run the script checks:
  - the store: its own check (`store check`), SQLite's integrity check, every patient's training
    numbers 1..N once each, every training's answers numbered 1..N once each and adding up to its
    counts (total, right answers);
  - every training the traces told of is in the store, once, with at least the answers told of,
    in the same order; every complete --results line is in the store once, finished, with the
    same counts and the same answers;
  - the journal files and the --results file: every line is a whole record or a piece a killed
    writer left, never a record glued onto such a piece; the local copy is whole.
At the end a host runs unkilled on every store, so that what still waited is imported, and the
whole check runs once more; then nothing may wait in any journal.

The figures (runs, kills by moment, records waiting at a kill, torn lines, what the stores hold)
are printed at the end. Exit status 0 when every check held, 1 at the first fault (its work folder
is kept), 2 when what the loop sets up for the hosts failed (its X server did not start or ended:
no fault of a host), 77 when nothing could run (no host program).
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
PATIENTS = ["Ola Wrona", "Jan Kos", "Ewa Sowa"]
PROFILES = [
    "accuracy=0.85,second=0.9,reaction=2.5s,jitter=0.8s",
    "accuracy=0.6,second=0.5,reaction=1.5s,jitter=0.5s,replays=0.2,late=0.1",
    "accuracy=0.95,second=1,reaction=4s,jitter=1.5s,late=0.3",
]
ANSWER_LINE = re.compile(r" answer tile .* (right|wrong)(, timed out)?, reaction \S+ s \((-?\d+) ms from the end of the word\)")


class Fault(Exception):
    pass


class SetUpFailure(Exception):
    """What the loop needs around the hosts (its X server) failed: no fault of a host."""


def say(*words):
    print(*words, flush=True)


# ---- The stores ----------------------------------------------------------------------------------


class SqliteStore:
    engine = "sqlite"

    def __init__(self, folder):
        self.file = os.path.join(folder, "results.db")
        self.address = self.file

    def query(self, sql):
        if not os.path.exists(self.file):
            return []
        db = sqlite3.connect("file:" + self.file + "?mode=ro", uri=True, timeout=30)
        try:
            return [tuple(str(v) if v is not None else "" for v in row) for row in db.execute(sql)]
        finally:
            db.close()

    def integrity(self):
        if not os.path.exists(self.file):
            return "ok"
        return ";".join(r[0] for r in self.query("PRAGMA integrity_check"))

    # A host killed while it opened the store may leave a file without its tables (empty, or only
    # the first page the write-ahead log's setting writes): no store was made yet, as the host
    # itself tells it.
    def exists(self):
        if not os.path.exists(self.file) or os.path.getsize(self.file) == 0:
            return False
        return self.query("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'") != [("0",)]

    # The store stops taking records: a newer host's schema version, as a write would find it.
    def refuse(self):
        db = sqlite3.connect(self.file, timeout=30)
        db.execute(
            "INSERT OR REPLACE INTO schema_migrations (version, description, applied_unix_ms) VALUES (9999, 'kill loop', 0)"
        )
        db.commit()
        db.close()

    def accept(self):
        db = sqlite3.connect(self.file, timeout=30)
        db.execute("DELETE FROM schema_migrations WHERE version = 9999")
        db.commit()
        db.close()


class PostgresStore:
    engine = "postgresql"

    def __init__(self, state):
        self.state = state
        self.socket = open(os.path.join(state, "socket_dir")).read().strip()
        self.address = "postgresql:///killloop?host=%s&user=postgres" % self.socket
        subprocess.run(
            ["psql", "-qX", "host=%s user=postgres dbname=postgres" % self.socket, "-c", "CREATE DATABASE killloop"],
            check=True,
            stdout=subprocess.DEVNULL,
        )

    def query(self, sql):
        out = subprocess.run(
            ["psql", "-qXAt", "-F", "\x1f", "host=%s user=postgres dbname=killloop" % self.socket, "-c", sql],
            capture_output=True,
            text=True,
        )
        if out.returncode != 0:
            if "does not exist" in out.stderr:
                return []
            raise Fault("psql: " + out.stderr.strip())
        return [tuple(line.split("\x1f")) for line in out.stdout.splitlines()]

    def integrity(self):
        return "ok"

    def exists(self):
        return bool(self.query("SELECT 1 FROM pg_tables WHERE tablename = 'trainings'"))

    def server(self, what):
        subprocess.run(
            ["bash", os.path.join(SOURCE, "scripts", "pg_test_server.sh"), what, self.state],
            check=True,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )

    def refuse(self):
        self.server(random.choice(["pause", "kill"]))

    def accept(self):
        self.server("resume")


# ---- One workstation per engine -------------------------------------------------------------------


class Workstation:
    def __init__(self, work, store, build):
        self.store = store
        self.build = build
        self.folder = os.path.join(work, store.engine)
        self.env = dict(os.environ)
        for name, sub in [
            ("HOME", "home"),
            ("XDG_DATA_HOME", "data"),
            ("XDG_STATE_HOME", "state"),
            ("XDG_CONFIG_HOME", "config"),
            ("APPDATA", "appdata"),
            ("TMPDIR", "tmp"),
        ]:
            self.env[name] = os.path.join(self.folder, sub)
            os.makedirs(self.env[name], exist_ok=True)
        self.env["SDL_AUDIODRIVER"] = "dummy"
        # stdbuf preloads its library before a sanitizer build's run-time, which that run-time refuses.
        self.env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""), "verify_asan_link_order=0"]))
        self.results = os.path.join(self.folder, "results.jsonl")
        self.traces = []  # what each headless run said it had kept: [(patient, [training answers])]
        self.log = os.path.join(self.folder, "runs.log")

    def program(self):
        return os.path.join(self.build, "tevuno-host")

    def start(self, args, out):
        return subprocess.Popen(
            [self.program()] + args,
            env=self.env,
            stdout=out,
            stderr=subprocess.STDOUT,
            stdin=subprocess.DEVNULL,
            start_new_session=True,
        )

    def headless_args(self, patient, trainings, seed):
        return [
            "--headless",
            "--patient",
            patient,
            "--store",
            self.store.address,
            "--results",
            self.results,
            "--trainings",
            str(trainings),
            "--seed",
            str(seed),
            "--simulate",
            random.choice(PROFILES),
            "--trace",
        ]

    # The journal's files: those where records may wait, and those retired.
    def journal_files(self):
        folders = {os.path.dirname(self.store.file)} if self.store.engine == "sqlite" else set()
        folders.add(os.path.join(self.env["XDG_DATA_HOME"], "tevuno"))
        folders.add(os.path.join(self.env["XDG_STATE_HOME"], "tevuno"))
        folders.add(os.path.join(self.env["TMPDIR"], "tevuno-%d" % os.getuid()))
        files = []
        for folder in folders:
            if os.path.isdir(folder):
                files += [os.path.join(folder, f) for f in os.listdir(folder) if ".fallback" in f and f.endswith(".jsonl")]
        return sorted(files)

    def copies(self):
        folder = os.path.join(self.env["XDG_DATA_HOME"], "tevuno")
        found = [os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".copy.json")] if os.path.isdir(folder) else []
        if self.store.engine == "sqlite" and os.path.exists(self.store.file + ".fallback.jsonl.copy.json"):
            found.append(self.store.file + ".fallback.jsonl.copy.json")
        return found


# ---- Reading the files ----------------------------------------------------------------------------


def is_record(text):
    try:
        j = json.loads(text)
    except ValueError:
        return False
    return isinstance(j, dict) and ("kind" in j or "idempotencyKey" in j)


def read_lines(path, stats, what):
    """The whole records of a file of JSON lines; a line that is none must be a piece a killed
    writer left: no whole record may hide in it (glued onto such a piece)."""
    records = []
    with open(path, "rb") as f:
        data = f.read()
    for raw in data.split(b"\n"):
        if not raw:
            continue
        text = raw.decode("utf-8", "replace")
        try:
            j = json.loads(text)
            if isinstance(j, dict):
                records.append(j)
                continue
        except ValueError:
            pass
        stats[what + " torn lines"] = stats.get(what + " torn lines", 0) + 1
        for at in [m.start() for m in re.finditer(r"\{\"", text)][1:]:
            if is_record(text[at:]):
                raise Fault("%s: a record is glued onto a torn line: %s" % (path, text[:200]))
    if data and not data.endswith(b"\n"):
        stats[what + " unended at the end"] = stats.get(what + " unended at the end", 0) + 1
    return records


def journal_key(j):
    if "kind" not in j:
        return j.get("idempotencyKey", "")
    return j.get("key", "")


def pending_entries(ws, stats):
    """The entries that wait in the journal files where records may wait."""
    waiting = []
    for path in ws.journal_files():
        lines = read_lines(path, stats, "journal")
        if ".imported-" in path:
            continue
        sent = {j["key"] for j in lines if j.get("kind") == "sent"}
        waiting += [j for j in lines if j.get("kind") != "sent" and journal_key(j) not in sent]
    return waiting


def parse_trace(path):
    """The trainings a headless trace said were begun, each with its answers (ms, right)."""
    trainings = []
    with open(path, "rb") as f:
        for raw in f.read().decode("utf-8", "replace").splitlines():
            if re.search(r" training \d+ starts, seed ", raw):
                trainings.append([])
            elif trainings:
                m = ANSWER_LINE.search(raw)
                if m:
                    trainings[-1].append((int(m.group(3)), 1 if m.group(1) == "right" else 0))
    return trainings


# ---- The check ------------------------------------------------------------------------------------


def store_check(ws):
    out = subprocess.run(
        [ws.program(), "store", "check", "--store", ws.store.address],
        env=ws.env,
        capture_output=True,
        text=True,
        stdin=subprocess.DEVNULL,
    )
    return out.returncode, out.stdout + out.stderr


def check(ws, stats, settled=False):
    store = ws.store
    if not store.exists():
        # Nothing was ever stored: then no host may have said it kept anything.
        if any(t for _, t in ws.traces) or (os.path.exists(ws.results) and read_lines(ws.results, {}, "r")):
            raise Fault("%s: no store, but records were kept" % store.engine)
        return
    rc, text = store_check(ws)
    if rc != 0:
        raise Fault("%s: store check ended %d: %s" % (store.engine, rc, text.strip()))
    integrity = store.integrity()
    if integrity != "ok":
        raise Fault("%s: integrity check: %s" % (store.engine, integrity))

    trainings = store.query(
        "SELECT t.id, p.name, t.training_number, t.finished, t.total, t.correct, t.idempotency_key "
        "FROM trainings t JOIN patients p ON p.id = t.patient_id ORDER BY t.id"
    )
    answers = {}
    for tid, number, ms, right in store.query(
        "SELECT training_id, answer_number, reaction_ms, correct FROM answers ORDER BY training_id, answer_number"
    ):
        answers.setdefault(tid, []).append((int(number), int(ms), int(right)))
    by_key = {}
    numbers = {}
    counts = {}
    for tid, name, number, finished, total, correct, key in trainings:
        if key in by_key:
            raise Fault("%s: two trainings under one key %s" % (store.engine, key))
        given = answers.get(tid, [])
        by_key[key] = (tid, name, int(finished), [(ms, r) for _, ms, r in given])
        numbers.setdefault(name, []).append(int(number))
        if [n for n, _, _ in given] != list(range(1, len(given) + 1)):
            raise Fault("%s: training %s has answers numbered %s" % (store.engine, key, [n for n, _, _ in given]))
        counts[key] = (int(finished), int(total), int(correct))
        # A training under way counts its answers as they come, in the same transaction; a
        # finished one has its record's counts, and answers may still wait in the journal.
        if not int(finished) and (int(total) != len(given) or int(correct) != sum(r for _, _, r in given)):
            raise Fault(
                "%s: training %s (finished %s) counts total %s, right %s, but holds %d answers, %d right"
                % (store.engine, key, finished, total, correct, len(given), sum(r for _, _, r in given))
            )
    for name, got in numbers.items():
        if sorted(got) != list(range(1, len(got) + 1)):
            raise Fault("%s: %s's trainings are numbered %s" % (store.engine, name, sorted(got)))

    # What a host kept is in the store or still waits in the journal: the two together.
    waiting = pending_entries(ws, stats)
    view = {key: [name, finished, dict((i + 1, a) for i, a in enumerate(got))] for key, (_, name, finished, got) in by_key.items()}
    for j in waiting:
        kind = j.get("kind")
        if kind == "begun":
            t = j["training"]
            view.setdefault(t["idempotencyKey"], [t.get("patientName", ""), 0, {}])
        elif kind is None:
            view.setdefault(j["idempotencyKey"], [j.get("patientName", ""), 1, {}])[1] = 1
        elif kind == "answer":
            training = j["key"][len("answer|") : j["key"].rindex("|")]
            entry = view.setdefault(training, ["", 0, {}])
            entry[2].setdefault(j["answerNumber"], (j["reactionMs"], 1 if j["correct"] else 0))
    view = {key: (name, finished, [answers[n] for n in sorted(answers)]) for key, (name, finished, answers) in view.items()}

    for key, (finished, total, correct) in counts.items():
        got = view[key][2]
        if finished and (total != len(got) or correct != sum(r for _, r in got)):
            raise Fault(
                "%s: finished training %s counts total %d, right %d, but the store and the journal hold %d answers, %d right"
                % (store.engine, key, total, correct, len(got), sum(r for _, r in got))
            )

    # Every complete --results line: kept once, finished, with its answers.
    results = read_lines(ws.results, stats, "results") if os.path.exists(ws.results) else []
    told = {}
    for line in results:
        key = line["idempotencyKey"]
        if key in told:
            raise Fault("%s: the --results file tells training %s twice" % (store.engine, key))
        told[key] = True
        if key not in view:
            raise Fault("%s: training %s of the --results file is neither in the store nor waiting" % (store.engine, key))
        name, finished, got = view[key]
        sent = [(a["reactionMs"], 1 if a["correct"] else 0) for a in line.get("answers", [])]
        if not finished or got != sent or len(sent) != line["total"]:
            raise Fault(
                "%s: training %s: the --results line has %d answers (total %d), the store and journal %d (finished %d)"
                % (store.engine, key, len(sent), line["total"], len(got), finished)
            )

    # Every training a trace told of: a training of that patient holding at least the answers told
    # of, each kept training standing for one told training only.
    free = {}
    for key, (name, finished, got) in view.items():
        free.setdefault(name, []).append(got)
    for patient, told_trainings in ws.traces:
        for told_answers in sorted(told_trainings, key=len, reverse=True):
            candidates = free.get(patient, [])
            match = next((i for i, got in enumerate(candidates) if got[: len(told_answers)] == told_answers), None)
            if match is None:
                raise Fault(
                    "%s: a training of %s with %d answers told in a trace is neither in the store nor waiting"
                    % (store.engine, patient, len(told_answers))
                )
            candidates.pop(match)

    for path in ws.copies():
        try:
            json.load(open(path))
        except ValueError:
            raise Fault("%s: the local copy %s is not whole" % (store.engine, path))
    if settled and waiting:
        raise Fault("%s: %d records still wait in the journal after a host ran to its end" % (store.engine, len(waiting)))
    stats["trainings"] = len(trainings)
    stats["finished"] = sum(1 for t in trainings if t[3] == "1")
    stats["answers"] = sum(len(a) for a in answers.values())
    stats["results lines"] = len(results)


# ---- The runs -------------------------------------------------------------------------------------


class Loop:
    def __init__(self, args):
        self.args = args
        self.work = args.work or tempfile.mkdtemp(prefix="kill-loop-")
        os.makedirs(self.work, exist_ok=True)
        self.build = os.path.abspath(args.build)
        self.figures = {}
        self.stats = {}
        self.display = None
        self.xvfb = None
        self.pg_state = None
        # How long an undisturbed headless run of k trainings takes, learnt as the loop goes, so
        # that the kills spread over the whole of a run.
        self.took = {k: 0.5 for k in range(1, 7)}
        self.startup = 0.2  # and how long until its first training begins

    def count(self, engine, what, n=1):
        key = (engine, what)
        self.figures[key] = self.figures.get(key, 0) + n

    def run_headless(self, ws, trainings, kill_after, tag):
        patient = random.choice(PATIENTS)
        trace = os.path.join(ws.folder, "trace-%s.txt" % tag)
        first = None
        with open(trace, "wb") as out:
            proc = subprocess.Popen(
                ["stdbuf", "-oL", ws.program()] + ws.headless_args(patient, trainings, random.randrange(1, 1 << 30)),
                env=ws.env,
                stdout=out,
                stderr=subprocess.STDOUT,
                stdin=subprocess.DEVNULL,
                start_new_session=True,
            )
            started = time.monotonic()
            killed = False
            # Waits for the end, or for the moment of the kill; and notes when the first
            # training began, which ends the start-up (and the import of what waited).
            while proc.poll() is None:
                now = time.monotonic() - started
                if kill_after is not None and now >= kill_after:
                    os.kill(proc.pid, signal.SIGKILL)
                    killed = True
                    break
                if first is None and b" starts, seed " in open(trace, "rb").read(4096):
                    first = now
                time.sleep(0.002)
            rc = proc.wait()
            took = time.monotonic() - started
        told = parse_trace(trace)
        ws.traces.append((patient, told))
        if first is not None:
            self.startup = 0.7 * self.startup + 0.3 * first
        return killed, rc, took, told, trace

    def moment(self, told, trainings, killed):
        if not killed:
            return "not killed (ran to its end)"
        if not told:
            return "killed during start-up"
        return "killed during the trainings"

    def headless(self, ws):
        trainings = random.randint(1, 6)
        kill_after = random.uniform(0, self.took[trainings] * 1.1)
        before = len(pending_entries(ws, self.stats))
        killed, rc, took, told, trace = self.run_headless(ws, trainings, kill_after, "h")
        if not killed:
            if rc != 0:
                raise Fault("%s: an undisturbed headless run ended %d: %s" % (ws.store.engine, rc, open(trace).read()[-2000:]))
            self.took[trainings] = 0.7 * self.took[trainings] + 0.3 * took
        self.count(ws.store.engine, "headless: " + self.moment(told, trainings, killed))
        if killed and before:
            self.count(ws.store.engine, "headless: killed with records waiting from an earlier run (%s)" % ("start-up" if not told else "later"))
        self.note_waiting(ws, killed, "headless")

    def outage(self, ws):
        trainings = random.randint(2, 6)
        refuse_at = random.uniform(0.05, self.took[trainings])
        patient = random.choice(PATIENTS)
        trace = os.path.join(ws.folder, "trace-o.txt")
        if not ws.store.exists():
            return self.headless(ws)
        with open(trace, "wb") as out:
            proc = subprocess.Popen(
                ["stdbuf", "-oL", ws.program()] + ws.headless_args(patient, trainings, random.randrange(1, 1 << 30)),
                env=ws.env,
                stdout=out,
                stderr=subprocess.STDOUT,
                stdin=subprocess.DEVNULL,
                start_new_session=True,
            )
            time.sleep(refuse_at)
            ws.store.refuse()
            try:
                self.count(ws.store.engine, "outage: the run ended with %d" % proc.wait(timeout=120))
            except subprocess.TimeoutExpired:
                os.kill(proc.pid, signal.SIGKILL)
                proc.wait()
                raise Fault("%s: a headless host did not end in 120 s while its store refused records" % ws.store.engine)
        ws.traces.append((patient, parse_trace(trace)))
        ws.store.accept()
        waiting = len(pending_entries(ws, self.stats))
        self.count(ws.store.engine, "outage: runs")
        self.count(ws.store.engine, "outage: records left waiting", waiting)
        # The next host imports them at its start: killed while it does, or soon after.
        if self.display and random.random() < 0.4:
            return self.window(ws, "start-up")
        kill_after = random.uniform(0, self.startup * 1.3)
        killed, rc, took, told, _ = self.run_headless(ws, 1, kill_after, "i")
        after = len(pending_entries(ws, self.stats))
        if killed and waiting and not told:
            self.count(ws.store.engine, "import: killed during start-up with %s" % ("the import cut short" if after else "the import done"))
        else:
            self.count(ws.store.engine, "import: " + self.moment(told, 1, killed))

    def note_waiting(self, ws, killed, kind):
        if killed and pending_entries(ws, self.stats):
            self.count(ws.store.engine, kind + ": kills that left a record between journal and store")

    # The window host, driven with xdotool in the script's own X server.
    def xdo(self, *args):
        subprocess.run(["xdotool"] + list(args), env=self.xenv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def begun(self, ws):
        folder = os.path.join(ws.env["APPDATA"], "Quendel", "Tevuno", "Log", "tvx_Tolvamir")
        n = 0
        if os.path.isdir(folder):
            for f in os.listdir(folder):
                n += len(re.findall(rb"W.a.ciwo", open(os.path.join(folder, f), "rb").read()))
        return n

    def x_still_there(self):
        if self.xvfb.poll() is not None:
            raise SetUpFailure("the loop's X server %s ended (%s)" % (self.display, self.xvfb.returncode))

    def window(self, ws, plan=None):
        self.x_still_there()
        env = dict(ws.env)
        env["DISPLAY"] = self.display
        patient = random.choice(PATIENTS)
        out = open(os.path.join(ws.folder, "window-out.txt"), "wb")
        before = self.begun(ws)
        waiting = len(pending_entries(ws, self.stats))
        proc = subprocess.Popen(
            [ws.program(), "--window", "800x600", "--patient", patient, "--store", ws.store.address, "--start", "--results", ws.results],
            env=env,
            stdout=out,
            stderr=subprocess.STDOUT,
            stdin=subprocess.DEVNULL,
            start_new_session=True,
        )
        started = time.monotonic()
        plan = plan or random.choice(["start-up", "training", "record", "record", "training"])
        moment = plan
        try:
            if plan == "start-up":
                time.sleep(random.uniform(0, 1.5))
                moment = "start-up" if self.begun(ws) == before else "training"
            else:
                trainings = random.randint(1, 2)
                for t in range(trainings):
                    deadline = time.monotonic() + 60
                    while self.begun(ws) < before + t + 1:
                        if proc.poll() is not None:
                            self.x_still_there()
                            raise Fault("%s: the window host ended by itself (%s): %s" % (ws.store.engine, proc.returncode, open(out.name, "rb").read()[-2000:]))
                        if time.monotonic() > deadline:
                            raise Fault("%s: the window host's training did not start" % ws.store.engine)
                        time.sleep(0.1)
                    # The instruction is spoken first; then a tile now and then (two tiles sit at
                    # x 200 and 600, more tiles in the same band).
                    time.sleep(random.uniform(4, 7))
                    for _ in range(random.randint(0, 5)):
                        x = random.choice([200, 600, random.randint(40, 760)])
                        self.xdo("mousemove", str(x), str(random.randint(200, 340)), "click", "1")
                        time.sleep(random.uniform(0.8, 2.0))
                    if plan == "training" and t == trainings - 1:
                        moment = "training"
                        break
                    self.xdo("key", "Escape")
                    time.sleep(1.2)
                    self.xdo("key", "Escape")
                    if t == trainings - 1:
                        # The record is on its way: into the journal, the store, the --results file.
                        time.sleep(random.uniform(0, 0.4))
                        moment = "just after a training ended"
                        break
                    time.sleep(1.0)
                    self.xdo("key", "Return")
        finally:
            if proc.poll() is None:
                os.kill(proc.pid, signal.SIGKILL)
            proc.wait()
            out.close()
        self.count(ws.store.engine, "window: killed during " + moment if moment != "just after a training ended" else "window: killed just after a training ended")
        if waiting:
            self.count(ws.store.engine, "window: started with records waiting")
        self.note_waiting(ws, True, "window")

    def settle(self, ws):
        if not ws.store.exists():
            return
        killed, rc, took, told, trace = self.run_headless(ws, 1, None, "s")
        if rc != 0:
            raise Fault("%s: the last, undisturbed run ended %d: %s" % (ws.store.engine, rc, open(trace).read()[-2000:]))

    def start_x(self):
        if not shutil.which("Xvfb") or not shutil.which("xdotool"):
            return False
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            start_new_session=True,
        )
        os.close(w)
        # Xvfb writes the number and the line's end apart, and a write into a pipe nobody reads any
        # more ends it: read the whole line before closing.
        said = b""
        while not said.endswith(b"\n"):
            part = os.read(r, 16)
            if not part:
                break
            said += part
        os.close(r)
        number = said.decode().strip()
        if not said.endswith(b"\n") or not number.isdigit():
            self.xvfb.kill()
            self.xvfb.wait()
            self.xvfb = None
            raise SetUpFailure("Xvfb did not start (it said %r)" % said)
        self.display = ":" + number
        self.xenv = dict(os.environ, DISPLAY=self.display)
        return True

    def main(self):
        args = self.args
        if not os.path.exists(os.path.join(self.build, "tevuno-host")):
            say("no host program in", self.build)
            return 77
        random.seed(args.seed)
        hosts = args.hosts.split(",")
        try:
            if "window" in hosts and not self.start_x():
                say("no Xvfb or xdotool: the window host is left out")
                hosts.remove("window")
        except SetUpFailure as failure:
            say("SET-UP FAILURE, no fault of a host: %s" % failure)
            return 2
        workstations = []
        for engine in args.engines.split(","):
            if engine == "sqlite":
                folder = os.path.join(self.work, "sqlite")
                os.makedirs(folder, exist_ok=True)
                store = SqliteStore(folder)
            else:
                self.pg_state = os.path.join(self.work, "pg")
                subprocess.run(["bash", os.path.join(SOURCE, "scripts", "pg_test_server.sh"), "start", self.pg_state], stdout=subprocess.DEVNULL)
                if not os.path.exists(os.path.join(self.pg_state, "socket_dir")):
                    say("no PostgreSQL test server: the server is left out")
                    continue
                store = PostgresStore(self.pg_state)
            workstations.append(Workstation(self.work, store, self.build))
        if not workstations or not hosts:
            say("nothing to run")
            return 77
        kinds = []
        if "headless" in hosts:
            kinds += ["headless"] * 6 + ["outage"]
        if "window" in hosts:
            kinds += ["window"] * 2
        deadline = time.monotonic() + args.seconds if args.seconds else None
        started = time.monotonic()
        runs = 0
        try:
            while (args.runs is None or runs < args.runs) and (deadline is None or time.monotonic() < deadline):
                ws = random.choice(workstations)
                kind = random.choice(kinds)
                getattr(self, kind)(ws)
                runs += 1
                self.count(ws.store.engine, "runs")
                check(ws, self.stats)
            for ws in workstations:
                self.settle(ws)
                check(ws, self.stats, settled=True)
                self.figures[(ws.store.engine, "store at the end: trainings")] = self.stats.get("trainings", 0)
                self.figures[(ws.store.engine, "store at the end: finished")] = self.stats.get("finished", 0)
                self.figures[(ws.store.engine, "store at the end: answers")] = self.stats.get("answers", 0)
                self.figures[(ws.store.engine, "--results lines")] = self.stats.get("results lines", 0)
                self.figures[(ws.store.engine, "journal files retired and kept (.imported-N)")] = sum(
                    1 for f in ws.journal_files() if ".imported-" in f
                )
                self.figures[(ws.store.engine, "trainings told in traces")] = sum(len(t) for _, t in ws.traces)
                self.figures[(ws.store.engine, "answers told in traces")] = sum(len(a) for _, t in ws.traces for a in t)
        except Fault as fault:
            say("FAULT after %d runs: %s" % (runs, fault))
            say("work folder kept:", self.work)
            self.report(runs, started)
            return 1
        except SetUpFailure as failure:
            say("SET-UP FAILURE after %d runs, no fault of a host: %s" % (runs, failure))
            say("work folder kept:", self.work)
            self.report(runs, started)
            return 2
        finally:
            self.stop()
        self.report(runs, started)
        say("ok: %d runs, no training or answer lost or doubled, nothing half-written" % runs)
        if not args.keep and not args.work:
            shutil.rmtree(self.work, ignore_errors=True)
        return 0

    def report(self, runs, started):
        say("%d runs in %.0f s" % (runs, time.monotonic() - started))
        for (engine, what), n in sorted(self.figures.items()):
            say("  %-10s %-75s %d" % (engine, what, n))
        for what, n in sorted(self.stats.items()):
            if "torn" in what or "unended" in what:
                say("  %-10s %-75s %d" % ("files", what + " (seen over all checks)", n))

    def stop(self):
        if self.pg_state:
            subprocess.run(["bash", os.path.join(SOURCE, "scripts", "pg_test_server.sh"), "stop", self.pg_state], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if self.xvfb:
            self.xvfb.kill()
            self.xvfb.wait()


def main():
    p = argparse.ArgumentParser(description="Kill hosts with SIGKILL at random moments and check what they kept.")
    p.add_argument("build")
    p.add_argument("--runs", type=int, default=None, help="how many runs (default 40 unless --seconds)")
    p.add_argument("--seconds", type=float, default=None, help="run for about this long")
    p.add_argument("--hosts", default="headless,window")
    p.add_argument("--engines", default="sqlite,postgresql")
    p.add_argument("--seed", type=int, default=None)
    p.add_argument("--work", default=None)
    p.add_argument("--keep", action="store_true")
    args = p.parse_args()
    if args.runs is None and args.seconds is None:
        args.runs = 40
    if args.seed is None:
        args.seed = random.randrange(1 << 30)
    say("kill loop, seed %d" % args.seed)
    sys.exit(Loop(args).main())


if __name__ == "__main__":
    main()
