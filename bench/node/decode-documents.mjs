// The official Node client turning parsed listen-result documents into its
// snapshots and their data, as it does for every document a listener gets:
// the same 10,000 task documents the C++ bench converts. Prints the time per
// document in nanoseconds as JSON.
//   decode-documents.mjs ROUNDS
import { createRequire } from "node:module";

const require = createRequire(process.env.NODE_PATH + "/");
const { Firestore } = require("@google-cloud/firestore");
const rounds = Number(process.argv[2] || 5);
const db = new Firestore({ projectId: "demo-bench" });
const root = "projects/demo-bench/databases/(default)/documents/orgs/o1/personalTasks/";
const documents = [];
for (let i = 0; i < 10000; i++) {
  const fields = {
    ownerId: { stringValue: "U", valueType: "stringValue" },
    createdBy: { stringValue: "U", valueType: "stringValue" },
    year: { integerValue: "2026", valueType: "integerValue" },
    quarter: { integerValue: "4", valueType: "integerValue" },
    text: { stringValue: "Write the quarterly review for task " + i, valueType: "stringValue" },
    done: { booleanValue: i % 3 === 0, valueType: "booleanValue" },
    doneAt: i % 3 === 0 ? { integerValue: String(1765000000000 + i), valueType: "integerValue" }
                        : { nullValue: "NULL_VALUE", valueType: "nullValue" },
    dueDate: { stringValue: "2026-12-" + (10 + (i % 20)), valueType: "stringValue" },
    description: { stringValue: "Some longer description text of the task.", valueType: "stringValue" },
    tags: { arrayValue: { values: [{ stringValue: "work", valueType: "stringValue" },
                                   { stringValue: "q4", valueType: "stringValue" }] }, valueType: "arrayValue" },
    subtasks: { arrayValue: { values: [0, 1, 2].map((s) => ({ mapValue: { fields: {
      id: { stringValue: "s" + s, valueType: "stringValue" },
      text: { stringValue: "step", valueType: "stringValue" },
      done: { booleanValue: s === 0, valueType: "booleanValue" } } }, valueType: "mapValue" })) }, valueType: "arrayValue" },
    repeatRule: { stringValue: "none", valueType: "stringValue" },
    createdAt: { timestampValue: { seconds: String(1765000000 + i), nanos: 0 }, valueType: "timestampValue" },
  };
  documents.push({ name: root + "task" + i, fields,
                   createTime: { seconds: String(1765000000 + i), nanos: 0 },
                   updateTime: { seconds: String(1765000000 + i), nanos: 0 } });
}
const readTime = { seconds: "1765100000", nanos: 0 };
let sink = 0;
const round = () => {
  for (const doc of documents) sink += Object.keys(db.snapshot_(doc, readTime).data()).length;
};
round(); // warm-up
const start = process.hrtime.bigint();
for (let r = 0; r < rounds; r++) round();
const ns = Number(process.hrtime.bigint() - start) / (rounds * documents.length);
console.log(JSON.stringify({ nsPerDocument: ns, fields: sink / (rounds + 1) / documents.length }));
await db.terminate();
