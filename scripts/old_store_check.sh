#!/usr/bin/env bash
# Checks that a results store made by an older host keeps every record when this host opens it.
#
#   scripts/old_store_check.sh OLD_BUILD NEW_BUILD [postgres]
#
# OLD_BUILD and NEW_BUILD are build folders holding tevuno-host, its module and the sample
# material (build one of an older commit with `git worktree add --detach /tmp/old COMMIT`, then
# `cmake --preset release` and `cmake --build build/release --target tevuno-host tvx_Tolvamir
# sample_archive` there). The older host runs simulated trainings for two patients into a fresh
# store and exports their histories as JSON; where its schema has goals and notes, one of each is
# written as its window writes them. The store is then migrated by the newer host, which exports
# the same histories; every field the older export had must read back the same, training by
# training, and the settings, goals and notes must all be there. With `postgres` the same is done
# on a private server (scripts/pg_test_server.sh) instead of a file. Last, the first patient is
# removed and erased by the newer host and the store's bytes are searched for the name. Exit 0
# when all is kept and nothing of the erased patient is left. TVX_KEEP=1 keeps the work folder.
set -euo pipefail

old="$(cd "${1:?OLD_BUILD}" && pwd)"
new="$(cd "${2:?NEW_BUILD}" && pwd)"
engine="${3:-sqlite}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d /tmp/tvx_old_store.XXXXXX)"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$HOME"

if [ "$engine" = postgres ]; then
  bash "$here/pg_test_server.sh" start "$work/pg" >/dev/null
  [ -f "$work/pg/unavailable" ] && { cat "$work/pg/unavailable" >&2; exit 1; }
  socket="$(cat "$work/pg/socket_dir")"
  user="$(id -un)"
  [ "$user" = root ] && user=postgres
  psql() { command psql -X -At -q "host=$socket user=$user dbname=${1}" -c "$2"; }
  psql postgres "CREATE DATABASE old_store" >/dev/null
  store="postgresql:///old_store?host=$socket&user=$user"
  query() { psql old_store "$1"; }
else
  store="sqlite:$work/results.db"
  query() { sqlite3 "$work/results.db" "$1"; }
fi
cleanup() {
  [ "$engine" = postgres ] && bash "$here/pg_test_server.sh" stop "$work/pg" >/dev/null 2>&1
  if [ -n "${TVX_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

patients=("Zofia Wrzosek-Kalinowska" "Łucja Żak")
seed=7
for p in "${patients[@]}"; do
  "$old/tevuno-host" --headless --patient "$p" --store "$store" --trainings 3 --seed $seed \
    --settings "ECzasTreningu=5" --simulate accuracy=0.8 >/dev/null
  seed=$((seed + 1))
done
if [ "$(query "SELECT count(*) FROM information_schema.tables WHERE table_name = 'goals'" 2>/dev/null ||
         query "SELECT count(*) FROM sqlite_master WHERE name = 'goals'")" = 1 ]; then
  key="$(query "SELECT idempotency_key FROM trainings WHERE patient_id = 1 ORDER BY id LIMIT 1")"
  query "INSERT INTO goals (goal_key, patient_id, measure, threshold, level, level_kind, in_a_row, from_day,
         target_day, workstation, made_unix_ms, stored_unix_ms)
         VALUES ('goal|gabinet-1|1', 1, 'share', 80, 2, '', 2, '2026-12-01', '2027-02-01', 'gabinet-1', 1, 1)"
  query "INSERT INTO training_notes (note_key, training_key, patient_id, text, workstation, made_unix_ms,
         stored_unix_ms) VALUES ('note|gabinet-1|1', '$key', 1, 'zmęczona po nocy', 'gabinet-1', 2, 2)"
fi
version() { query "SELECT max(version) FROM schema_migrations"; }
echo "made by $old/tevuno-host: schema version $(version), $(query "SELECT count(*) FROM trainings") trainings"
snapshot() {
  query "SELECT p.name, s.version, s.text FROM patient_settings s JOIN patients p ON p.id = s.patient_id ORDER BY 1"
  query "SELECT p.name, g.goal_key, g.threshold FROM goals g JOIN patients p ON p.id = g.patient_id ORDER BY 1" \
    2>/dev/null || true
  query "SELECT p.name, n.training_key, n.text FROM training_notes n JOIN patients p ON p.id = n.patient_id" \
    2>/dev/null || true
}
snapshot >"$work/kept.before"
i=0
for p in "${patients[@]}"; do
  "$old/tevuno-host" export --patient "$p" --format json --store "$store" -o "$work/before-$i.json"
  i=$((i + 1))
done

"$new/tevuno-host" store migrate --store "$store"
echo "migrated by $new/tevuno-host: schema version $(version)"
snapshot >"$work/kept.after"

status=0
i=0
for p in "${patients[@]}"; do
  "$new/tevuno-host" export --patient "$p" --format json --store "$store" -o "$work/after-$i.json"
  # Every field of every training the older export held, compared with the newer export's. The
  # module's results are floats: an older export wrote them with a double's digits, a newer one
  # with a float's, so numbers agree to a float's precision. The summary is a sentence each host
  # words anew from the same fields.
  python3 - "$p" "$work/before-$i.json" "$work/after-$i.json" <<'PY' || status=1
import json, sys
name, before, after = sys.argv[1], json.load(open(sys.argv[2])), json.load(open(sys.argv[3]))
old, new = before["trainings"], after["trainings"]
differ, fields = [], 0
for t, (a, b) in enumerate(zip(old, new), 1):
    for key, v in a.items():
        if key == "summary":
            continue
        fields += 1
        w = b.get(key, "(missing)")
        numbers = all(isinstance(x, (int, float)) and not isinstance(x, bool) for x in (v, w))
        if (abs(v - w) > 1e-6 * max(1.0, abs(v))) if numbers else v != w:
            differ.append(f"training {t} {key}: {v!r} -> {w!r}")
print(f"{name}: {len(old)} trainings before, {len(new)} after; {fields} fields compared, {len(differ)} differ")
print("\n".join(differ[:20]), end="\n" if differ else "")
sys.exit(1 if differ or not old or len(old) != len(new) else 0)
PY
  i=$((i + 1))
done
if cmp -s "$work/kept.before" "$work/kept.after"; then
  counts="$(query "SELECT count(*) FROM patient_settings") settings"
  counts+=", $(query "SELECT count(*) FROM goals" 2>/dev/null || echo 0) goals"
  counts+=", $(query "SELECT count(*) FROM training_notes" 2>/dev/null || echo 0) notes"
  echo "$counts: all kept"
else
  echo "settings, goals or notes changed:"
  diff "$work/kept.before" "$work/kept.after" || true
  status=1
fi

# The first patient removed and erased on the migrated store: no byte of the name is left in the
# database's files (the file, its write-ahead log, a journal) or in a dump of the server's tables.
gone="${patients[0]}"
"$new/tevuno-host" patient remove "$gone" --reason "wniosek o usunięcie" --store "$store" >/dev/null
"$new/tevuno-host" patient purge "$gone" --yes --store "$store" >/dev/null
if [ "$engine" = postgres ]; then
  pg_dump "host=$socket user=$user dbname=old_store" >"$work/dump.sql"
  places=("$work/dump.sql")
else
  places=("$work"/results.db*)
fi
for word in "$gone" "${gone%% *}" "${gone##* }" "${patients[1]}"; do
  hits=0
  for f in "${places[@]}"; do hits=$((hits + $(grep -c -a -F -- "$word" "$f" || true))); done
  echo "after the purge, \"$word\" in ${places[*]##*/}: $hits"
  if [ "$word" = "${patients[1]}" ]; then
    [ "$hits" -gt 0 ] || { echo "the search does not find what is there" >&2; status=1; }
  elif [ "$hits" != 0 ]; then
    status=1
  fi
done
exit $status
