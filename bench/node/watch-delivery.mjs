// The official Node client's listener taking in listen messages that gRPC
// has already parsed, the whole way its watch takes them (the changes
// gathered, the sorted tree and the document map updated, the query snapshot
// built and its documents and changes read), with no stream: the same job
// and the same documents as bench_docdb_snapshot's cases on our side.
//   watch-delivery.mjs CASE ITERATIONS
// CASE: first (the first view of 10,000 done tasks ordered by doneAt),
// ordered / bypath (one changed document in that query, ordered by doneAt or
// by path), open (one retitled task in 10,000 open tasks), reset (the
// ordered query reset and all 10,000 documents sent again unchanged). After a
// warm-up of a tenth of ITERATIONS, prints the median CPU milliseconds of the
// process per delivery as JSON.
import { createRequire } from "node:module";
import { dirname } from "node:path";

const require = createRequire(process.env.NODE_PATH + "/");
const { Firestore } = require("@google-cloud/firestore");
// The watch is internal to the package: reached by its file, past the exports.
const build = dirname(require.resolve("@google-cloud/firestore"));
const { QueryWatch } = require(build + "/watch.js");
const { QuerySnapshot } = require(build + "/reference/query-snapshot.js");
const rbtree = require("functional-red-black-tree");

const kind = process.argv[2] || "ordered";
const iterations = Number(process.argv[3] || 100);
const db = new Firestore({ projectId: "demo-bench" });
const root = "projects/demo-bench/databases/(default)/documents/orgs/o1/personalTasks/";
const tasks = db.collection("orgs/o1/personalTasks");
const open = kind === "open";
let query = open
  ? tasks.where("ownerId", "==", "U").where("year", "==", 2026).where("quarter", "==", 1).where("done", "==", false)
  : tasks.where("ownerId", "==", "U").where("done", "==", true).where("doneAt", ">=", 0);
if (kind === "first" || kind === "ordered" || kind === "reset") query = query.orderBy("doneAt");

const str = (s) => ({ stringValue: s, valueType: "stringValue" });
const int = (n) => ({ integerValue: String(n), valueType: "integerValue" });
const bool = (b) => ({ booleanValue: b, valueType: "booleanValue" });
const tags = (a, b) => ({ arrayValue: { values: [str(a), str(b)] }, valueType: "arrayValue" });
const day = (offset) => new Date(Date.UTC(2026, 2, 11 + offset)).toISOString().slice(0, 10);

// The same fields as the C++ bench's task() and openTask().
function task(i, text, version) {
  const id = "task" + String(i).padStart(5, "0");
  const fields = open
    ? { ownerId: str("U"), year: int(2026), quarter: int(1), done: bool(false), text: str(text),
        order: { doubleValue: 1765000000000 + (i * 7919) % 100000, valueType: "doubleValue" },
        tags: tags("work", "q1"), repeat: str("none") }
    : { ownerId: str("U"), year: int(2026), quarter: int(4), done: bool(true),
        doneAt: int(1765000000000 + (i * 7919) % 100000), text: str(text), tags: tags("work", "q4") };
  if (open && i % 5) fields.dueDate = str(day((i * 37) % 91 - 30));
  if (open && i % 7 === 0) fields.todayDate = str(day(0));
  const time = { seconds: String(1765000000 + version), nanos: 0 };
  return { documentChange: { document: { name: root + id, fields, createTime: time, updateTime: time },
                             targetIds: [1], removedTargetIds: [] } };
}

let readTime = 0;
const consistent = () => ({ targetChange: { targetChangeType: "NO_CHANGE", targetIds: [],
                                            readTime: { seconds: String(++readTime), nanos: 0 } } });

// A watch fed by hand: what onSnapshot() sets up, without opening a stream.
function listener() {
  const watch = new QueryWatch(db, query, query._queryOptions.converter);
  watch.docTree = rbtree(watch.getComparator());
  watch.last = null;
  watch.onNext = (time, size, docs, changes) => {
    const snapshot = new QuerySnapshot(query, time, size, docs, changes);
    watch.last = { documents: snapshot.docs.length, changes: snapshot.docChanges().length };
  };
  return watch;
}

const first = Array.from({ length: 10000 }, (_, i) => task(i, "Task number " + i, 0));
function firstView(watch) {
  for (const message of first) watch.onData(message);
  watch.onData({ targetChange: { targetChangeType: "CURRENT", targetIds: [1], resumeToken: Buffer.from("t") } });
  watch.onData(consistent());
}

function check(watch, changes) {
  if (!watch.last || watch.last.documents !== 10000 || watch.last.changes !== changes) {
    console.error("wrong delivery: " + JSON.stringify(watch.last));
    process.exit(1);
  }
}

// The process's CPU time, its collector's threads included.
const cpuMs = () => { const { user, system } = process.cpuUsage(); return (user + system) / 1000; };
const times = [];
const warmUp = Math.max(1, Math.floor(iterations / 10));
if (kind === "first") {
  for (let n = 0; n < warmUp + iterations; n++) {
    const watch = listener();
    const start = cpuMs();
    firstView(watch);
    const ms = cpuMs() - start;
    check(watch, 10000);
    if (n >= warmUp) times.push(ms);
  }
} else if (kind === "reset") {
  const watch = listener();
  firstView(watch);
  for (let n = 0; n < warmUp + iterations; n++) {
    watch.last = null;
    const start = cpuMs();
    watch.onData({ targetChange: { targetChangeType: "RESET", targetIds: [1] } });
    firstView(watch);
    const ms = cpuMs() - start;
    // Nothing changed: no snapshot, all documents still held.
    if (watch.last !== null || watch.docMap.size !== 10000) {
      console.error("wrong reset: " + JSON.stringify(watch.last) + " " + watch.docMap.size);
      process.exit(1);
    }
    if (n >= warmUp) times.push(ms);
  }
} else {
  const watch = listener();
  firstView(watch);
  for (let n = 1; n <= warmUp + iterations; n++) {
    const changed = task(42, "edit " + n, n);
    watch.last = null;
    const start = cpuMs();
    watch.onData(changed);
    watch.onData(consistent());
    const ms = cpuMs() - start;
    check(watch, 1);
    if (n > warmUp) times.push(ms);
  }
}
times.sort((a, b) => a - b);
console.log(JSON.stringify({ medianMs: times[Math.floor(times.length / 2)] }));
await db.terminate();
