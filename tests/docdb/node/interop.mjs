// The official Node client on the other side of our writes and reads.
//   interop.mjs write PROJECT PATH   writes the shared sample document
//   interop.mjs check PROJECT PATH   checks the shared sample written by us
//   interop.mjs set PROJECT PATH JSON | delete PROJECT PATH   a plain write
import { createRequire } from "node:module";

const require = createRequire(process.env.NODE_PATH + "/");
const { Firestore, Timestamp, GeoPoint, DocumentReference, FieldValue } = require("@google-cloud/firestore");

const [command, projectId, path] = process.argv.slice(2);
const db = new Firestore({ projectId, useBigInt: true });

function sample() {
  return {
    text: "héllo ✓ 😀",
    big: 9007199254740993n,
    neg: -42n,
    real: 1.5,
    yes: true,
    nothing: null,
    when: new Timestamp(1700000000, 123456000),
    bytes: Buffer.from([0, 1, 255]),
    ref: db.doc("orgs/o1/personalTasks/t1"),
    geo: new GeoPoint(52.52, -13.405),
    list: [1n, "two", { k: false }],
    nested: { inner: { deep: -3n } },
  };
}

const failures = [];
const expect = (ok, what) => { if (!ok) failures.push(what); };

if (command === "write") {
  await db.doc(path).set({ ...sample(), stamp: FieldValue.serverTimestamp() });
} else if (command === "check") {
  const snap = await db.doc(path).get();
  expect(snap.exists, "the document exists");
  const d = snap.data() ?? {};
  const s = sample();
  expect(d.text === s.text, "text");
  expect(d.big === s.big, "big");
  expect(d.neg === s.neg, "neg");
  expect(d.real === 1.5, "real");
  expect(d.yes === true, "yes");
  expect("nothing" in d && d.nothing === null, "nothing is null");
  expect(d.when instanceof Timestamp && d.when.isEqual(s.when), "when");
  expect(Buffer.isBuffer(d.bytes) && d.bytes.equals(s.bytes), "bytes");
  expect(d.ref instanceof DocumentReference && d.ref.path === "orgs/o1/personalTasks/t1", "ref");
  expect(d.geo instanceof GeoPoint && d.geo.isEqual(s.geo), "geo");
  expect(JSON.stringify(d.list, (k, v) => typeof v === "bigint" ? `${v}n` : v) === '["1n","two",{"k":false}]', "list");
  expect(d.nested?.inner?.deep === -3n, "nested");
  expect(d.stamp instanceof Timestamp && d.stamp.seconds > 1600000000, "stamp");
  expect(Object.keys(d).length === 13, "exactly the sample's keys, got " + Object.keys(d).join(","));
} else if (command === "set") {
  await db.doc(path).set(JSON.parse(process.argv[5]));
} else if (command === "delete") {
  await db.doc(path).delete();
} else {
  failures.push("unknown command " + command);
}
await db.terminate();
if (failures.length) {
  console.error("mismatch: " + failures.join("; "));
  process.exit(1);
}
console.log("ok");
