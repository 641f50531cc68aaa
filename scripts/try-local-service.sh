#!/usr/bin/env bash
# Tries the app against a local service instead of the real one:
#   scripts/try-local-service.sh [APP_ARGUMENTS...]
# Starts the Cloud Firestore and identity emulators on loopback, creates a sample
# member with an org, a few tasks and an agent message, writes a configuration
# pointing at the emulators under a temporary XDG folder, and starts the app
# signed-out. Sign in with the printed e-mail and password. When the app quits
# (or on Ctrl+C) the emulators stop and the temporary folder goes.
# MIRVON_BINARY=PATH runs that build of the app and builds nothing; it still
# installs the emulators (scripts/install-deps.sh peers) unless
# MIRVON_PEER_MODULES names the node_modules folder that holds their npm
# packages, which it then only reads.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
peers="$here/tests/peers"
project=demo-mirvon
email=sam@example.com
password=try-mirvon-42
# A bundle id of its own: the session saved in the keyring and the single-instance
# bus name stay apart from a real installation's.
bundle=app.mirvon.desktop.trylocal

if [[ -n "${MIRVON_BINARY:-}" ]]; then
  app=$MIRVON_BINARY
  [[ -n "${MIRVON_PEER_MODULES:-}" ]] || "$here/scripts/install-deps.sh" peers
else
  "$here/scripts/install-deps.sh" app peers
  "$here/scripts/build.sh" app
  app="$here/build/bin/mirvon"
fi
export MIRVON_PEER_MODULES="${MIRVON_PEER_MODULES:-$here/third_party/peers/node_modules}"
# Said before anything starts: what to run when a package is missing.
missing=()
for module in firebase-tools @google-cloud/firestore; do
  [[ -f "$MIRVON_PEER_MODULES/$module/package.json" ]] || missing+=("$module")
done
if ((${#missing[@]})); then
  echo "The emulators' npm packages ${missing[*]} are not under $MIRVON_PEER_MODULES." >&2
  echo "Run scripts/install-deps.sh peers, which installs them under third_party/peers/node_modules," >&2
  echo "then run this script again without MIRVON_PEER_MODULES." >&2
  exit 1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/mirvon-try.XXXXXX")
forget_session() {
  if command -v secret-tool >/dev/null && [[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    timeout 10 secret-tool clear server "$bundle" 2>/dev/null || true
  fi
}
app_pid=
cleanup() {
  if [[ -n "$app_pid" ]] && kill -0 "$app_pid" 2>/dev/null; then
    kill -TERM "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  "$peers/emulators.sh" stop "$scratch"
  forget_session
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "starting the emulators..."
"$peers/emulators.sh" start "$scratch"
firestore=$(cat "$scratch/firestore/address")
auth=$(cat "$scratch/auth/address")

# The member signs up on the identity emulator; their org, tasks and message go
# into the database through the Node client (the emulator runs without rules).
NODE_PATH="$MIRVON_PEER_MODULES" FIRESTORE_EMULATOR_HOST="$firestore" \
  METADATA_SERVER_DETECTION=none node - "$auth" "$project" "$email" "$password" <<'JS'
const { Firestore, Timestamp } = require("@google-cloud/firestore");
const [auth, projectId, email, password] = process.argv.slice(2);

// Days as the app compares them: local "yyyy-MM-dd".
const day = (offset) => {
  const d = new Date();
  d.setDate(d.getDate() + offset);
  const two = (n) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
};

(async () => {
  const reply = await fetch(`http://${auth}/identitytoolkit.googleapis.com/v1/accounts:signUp?key=demo-key`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email, password, displayName: "Sam Sample", returnSecureToken: true }),
  });
  const account = await reply.json();
  if (!account.localId) throw new Error(`sign-up failed: ${JSON.stringify(account)}`);
  const uid = account.localId;

  const db = new Firestore({ projectId });
  const now = new Date();
  const year = now.getFullYear(), quarter = Math.floor(now.getMonth() / 3) + 1;
  const org = db.doc("orgs/sample");
  await org.set({ name: "Sample Org" });
  await org.collection("members").doc(uid).set({ role: "member", email });

  const tasks = [
    { text: "Send the weekly update", dueDate: day(-1) },
    { text: "Review the launch checklist", todayDate: day(0), todayCount: 1 },
    { text: "Ship the deck", dueDate: day(0), tags: ["eng"], priority: "high" },
    { text: "Prepare the interview questions", dueDate: day(4), tags: ["hiring"] },
    { text: "Read the research notes" },
    { text: "Book the team offsite", done: true, doneAt: now.getTime() - 3600000 },
  ];
  let order = 1;
  for (const task of tasks) {
    await org.collection("personalTasks").add({
      ownerId: uid, createdBy: uid, year, quarter, done: false, tags: [], repeat: "none",
      order: order++, createdAt: Timestamp.now(), ...task,
    });
  }
  await org.collection("agentMessages").doc("welcome").set({
    toUserId: uid, status: "open", from: "planner", kind: "suggestion",
    title: "Two tasks for this week",
    body: "The launch review is on Friday; these would get you ready for it.",
    createdAt: Timestamp.now(),
    tasks: [
      { id: "p1", text: "Draft the launch notes", dueDate: day(2), tags: ["eng"] },
      { id: "p2", text: "Ask design for the final screens", today: true },
    ],
  });
  await db.terminate();
})().catch((error) => { console.error(error.message || error); process.exit(1); });
JS

config_home="$scratch/config"
"$here/scripts/emulator-config.sh" "$config_home" "$project" "$bundle" "$auth" "$firestore"

forget_session
cat <<EOF

Database emulator on $firestore, identity emulator on $auth (project $project).
Sign in with:  e-mail $email   password $password
The app runs until you choose "Quit Mirvon" under its tray icon or press Ctrl+C here;
then everything started here stops.

EOF
unset MIRVON_MOCK
# Not exec: the trap must run when the app quits. Waited for in the background,
# so a TERM sent to this script alone stops the app and the emulators at once.
XDG_CONFIG_HOME="$config_home" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" \
  "$app" "$@" &
app_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=
exit "$status"
